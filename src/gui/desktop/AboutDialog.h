#pragma once

#include <QDialog>

// Help > About Korvelo: the version, how it was built, and the libraries it ships with their
// licences and where their texts are.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The dialog's text, one paragraph a line.
    static QString AboutText();
};
