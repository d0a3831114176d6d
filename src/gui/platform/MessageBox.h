#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// The program's modal boxes; each shows its text as plain text, never as markup.
// Test seam (the style every GUI seam follows): SetNext... queues what the next box answers,
// instead of opening it; TakeRecords reads what was asked; ResetSeam drops both, so that no
// queued answer or record passes from one test to the next.
class MessageBox
{
public:
    enum class Kind
    {
        Error,
        Question,
        Plain,
        CloseError
    };
    struct Record
    {
        Kind kind;
        QString caption;
        QString text;
        QString informativeText; // empty when the box has none
    };

    // The standard error box: critical icon, caption "Korvelo", one OK button. A full stop is
    // added when the message's last character's code is above that of ".".
    static void ShowError(QWidget* parent, const QString& message);
    // The Yes/No question: caption "Confirm", question icon, Yes the default. True for Yes.
    static bool AskYesNo(QWidget* parent, const QString& question);
    // The same question with an informative text below it (plain text, never rendered markup);
    // an empty informative text shows none.
    static bool AskYesNo(QWidget* parent, const QString& question, const QString& informativeText);
    // A plain message: no icon, one OK button, caption "Korvelo".
    static void ShowPlain(QWidget* parent, const QString& text);
    // An error box with a single Close button, caption "Korvelo".
    static void ShowCloseError(QWidget* parent, const QString& message);

    // Test seam: the next box shown takes this answer instead of opening.
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    // Test seam: every box takes its default answer (OK, Yes, Close) without opening.
    static void SetAutoAnswer(bool enabled);
    // Boxes answered through the seam since the last call.
    static QList<Record> TakeRecords();
    // Test seam: no queued answers, no auto answer, no records; boxes open again.
    static void ResetSeam();

private:
    static QMessageBox::StandardButton Show(QWidget* parent, Kind kind, QMessageBox::Icon icon,
                                            const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            const QString& informativeText = QString());
};
