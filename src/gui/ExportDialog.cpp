/*
 * Asks for a save file name for an export format, then runs the caller's writer on it and turns
 * any exception it throws into an error box.
 */
#include "gui/ExportDialog.h"

#include "core/UserError.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"

QString ExportFilter(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Csv:
        // Each filter lists pairs of description and pattern, separated by |.
        return QStringLiteral("Comma Delimited (.CSV) Files for Excel (*.csv)|*.csv|Text Files "
                              "(*.txt)|*.txt|All Files (*.*)|*.*");
    case ExportFormat::Html:
        return QStringLiteral(
            "HTML Files (*.html)|*.html|Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
    }
    // Reached only for a value outside the enumeration.
    return QString();
}

void ExportThroughDialog(QWidget* parent, const QString& title, ExportFormat format,
                         const std::function<void(const QString& fileName)>& write)
{
    const QString extension =
        format == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("html");
    const QString fileName =
        FileDialog::GetSaveFileName(parent, title, ExportFilter(format), extension);
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    try {
        write(fileName);
    } catch (const UserError& error) {
        // UserError is caught first so that its own message is shown; other exceptions show
        // what(), read as local 8-bit text.
        MessageBox::ShowError(parent, error.Message());
    } catch (const std::exception& error) {
        MessageBox::ShowError(parent, QString::fromLocal8Bit(error.what()));
    }
}
