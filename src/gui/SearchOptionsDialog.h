#pragma once

#include "core/search/SearchOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

// "Korvelo - Search Options": the region and the language as lists of names ("Any" first) that
// filter as one types, the two ways of asking for details, and the channel-size box. OK takes a
// name from the list, or a code typed in (any letter case); a text that is neither is refused
// with the command line's own message in a plain box, and the dialog stays open.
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
    SearchOptions m_options;
};
