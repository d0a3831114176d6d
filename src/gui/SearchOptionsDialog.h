#pragma once

#include "core/search/SearchOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// "Korvelo - Search Options": the region and the language as lists of names ("Any" first) that
// filter as one types, the two ways of asking for details, the channel-size box, and the deeper
// search: results per keyword, uploaded after and before, length and order. OK takes a name from
// the list, or a code typed in (any letter case); a text that is neither, a number of results or
// a date that does not read, or dates the wrong way round, is refused with the command line's
// own message in a plain box, and the dialog stays open.
class SearchOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SearchOptionsDialog(const SearchOptions& options, QWidget* parent = nullptr);

    // The options as chosen; after the dialog was accepted, the ones to use.
    const SearchOptions& Options() const { return m_options; }

    void accept() override;

private:
    QComboBox* m_region = nullptr;
    QComboBox* m_language = nullptr;
    QRadioButton* m_perVideo = nullptr;
    QRadioButton* m_perKeyword = nullptr;
    QCheckBox* m_channelSizes = nullptr;
    QLineEdit* m_results = nullptr;
    QLineEdit* m_uploadedAfter = nullptr;
    QLineEdit* m_uploadedBefore = nullptr;
    QComboBox* m_length = nullptr;
    QComboBox* m_order = nullptr;
    SearchOptions m_options;
};
