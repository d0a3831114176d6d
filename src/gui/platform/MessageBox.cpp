/*
 * Every box goes through Show, which either answers from the test seam or opens a modal
 * QMessageBox that renders plain text. The seam's state lives at file level and is shared by every
 * box until ResetSeam: the queued answers, the auto-answer flag and the records.
 */
#include "gui/platform/MessageBox.h"

#include "core/UserError.h"

#include <QCoreApplication>
#include <QLabel>

namespace {
QList<QMessageBox::StandardButton> g_nextAnswers;
bool g_autoAnswer = false;
QList<MessageBox::Record> g_records;

const QString ApplicationTitle = QStringLiteral("Korvelo");
} // namespace

void MessageBox::ShowError(QWidget* parent, const QString& message)
{
    // Only the error box passes its message through ErrorText; ShowCloseError shows its message
    // unchanged.
    Show(parent, Kind::Error, QMessageBox::Critical, ApplicationTitle, ErrorText(message),
         QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBox::AskYesNo(QWidget* parent, const QString& question)
{
    // Forwards an empty informative text, so no second line of text appears.
    return AskYesNo(parent, question, QString());
}

bool MessageBox::AskYesNo(QWidget* parent, const QString& question, const QString& informativeText)
{
    return Show(parent, Kind::Question, QMessageBox::Question, QStringLiteral("Confirm"), question,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                informativeText) == QMessageBox::Yes;
}

void MessageBox::ShowPlain(QWidget* parent, const QString& text)
{
    Show(parent, Kind::Plain, QMessageBox::NoIcon, ApplicationTitle, text, QMessageBox::Ok,
         QMessageBox::Ok);
}

void MessageBox::ShowCloseError(QWidget* parent, const QString& message)
{
    Show(parent, Kind::CloseError, QMessageBox::Critical, ApplicationTitle, message,
         QMessageBox::Close, QMessageBox::Close);
}

void MessageBox::SetNextAnswer(QMessageBox::StandardButton answer)
{
    g_nextAnswers.append(answer);
}

void MessageBox::SetAutoAnswer(bool enabled)
{
    g_autoAnswer = enabled;
}

QList<MessageBox::Record> MessageBox::TakeRecords()
{
    // Hands back the records and leaves the list empty in one step.
    return std::exchange(g_records, {});
}

void MessageBox::ResetSeam()
{
    g_nextAnswers.clear();
    g_autoAnswer = false;
    g_records.clear();
}

QMessageBox::StandardButton MessageBox::Show(QWidget* parent, Kind kind, QMessageBox::Icon icon,
                                             const QString& caption, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton,
                                             const QString& informativeText)
{
    // A queued answer wins over the auto answer. Once the queue runs out, the auto answer returns
    // the default button. Either way the box is recorded and never shown.
    if (!g_nextAnswers.isEmpty() || g_autoAnswer) {
        g_records.append({kind, caption, text, informativeText});
        return g_nextAnswers.isEmpty() ? defaultButton : g_nextAnswers.takeFirst();
    }
    QMessageBox box(icon, caption, text, buttons, parent);
    // Messages carry file names and values from files and responses: never rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    if (!informativeText.isEmpty()) {
        box.setInformativeText(informativeText);
        // It holds text from a response: shown as it is, never as markup.
        for (QLabel* label : box.findChildren<QLabel*>()) {
            if (label->text() == informativeText) {
                label->setTextFormat(Qt::PlainText);
                label->setOpenExternalLinks(false);
            }
        }
    }
    const int result = box.exec();
    // For a box of standard buttons, exec returns the pressed button's value.
    return QMessageBox::StandardButton(result);
}
