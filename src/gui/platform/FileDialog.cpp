/*
 * Wraps QFileDialog for opening and saving. Both getters go through Run, which takes a queued name
 * or shows a dialog starting in StartFolder. Run then hands any chosen name to RememberFolder. The
 * queue is one file-level list, shared by every dialog until ResetSeam clears it.
 */
#include "gui/platform/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace {
// First in, first out: the earliest queued name answers the next dialog.
QStringList g_nextFileNames;

std::optional<QString> TakeNextFileName()
{
    if (g_nextFileNames.isEmpty())
        return std::nullopt;
    return g_nextFileNames.takeFirst();
}

QString FolderKey(const QString& defaultSuffix)
{
    // "kvo" and "KVO" share the key "Folders/kvo"; an empty suffix uses "Folders/other".
    return QStringLiteral("Folders/") +
           (defaultSuffix.isEmpty() ? QStringLiteral("other") : defaultSuffix.toLower());
}

QString Chosen(const QString& fileName, const QString& defaultSuffix)
{
    // An empty name means Cancel and leaves the remembered folder as it was.
    if (!fileName.isEmpty())
        FileDialog::RememberFolder(defaultSuffix, fileName);
    return fileName;
}

QString Run(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
            const QString& filter, const QString& defaultSuffix)
{
    // A queued name, even an empty one, answers without any dialog being shown.
    if (const std::optional<QString> next = TakeNextFileName())
        return Chosen(*next, defaultSuffix);
    QFileDialog dialog(parent, title);
    dialog.setDirectory(FileDialog::StartFolder(defaultSuffix));
    dialog.setAcceptMode(mode);
    // Default options only: no must-exist check (a name that does not exist reaches the
    // command's own "Cannot open file" message) and no overwrite prompt (the chosen file is
    // replaced, as the menu commands promise).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(FileDialog::NameFilters(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    // Rejection and an empty selection both give an empty name, the same as Cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return Chosen(dialog.selectedFiles().constFirst(), defaultSuffix);
}
} // namespace

QString FileDialog::StartFolder(const QString& defaultSuffix)
{
    const QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    const QString remembered = settings.value(FolderKey(defaultSuffix)).toString();
    // A remembered folder that no longer exists falls through to Documents, then to home.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void FileDialog::RememberFolder(const QString& defaultSuffix, const QString& fileName)
{
    // A relative name resolves against the current directory. A folder that does not exist is not
    // stored.
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir())
        return;
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    settings.setValue(FolderKey(defaultSuffix), folder);
}

QStringList FileDialog::NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts pair up as description and patterns. "Projects|*.kvo|Lists|*.txt;*.csv" gives
    // "Projects (*.kvo)" and "Lists (*.txt *.csv)". An unpaired last part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The description already names its patterns; Qt reads them from the parentheses.
        if (parts.at(i).contains(QLatin1Char('(')))
            filters.append(parts.at(i));
        else
            filters.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

QString FileDialog::GetOpenFileName(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& defaultSuffix)
{
    return Run(parent, QFileDialog::AcceptOpen, title, filter, defaultSuffix);
}

QString FileDialog::GetSaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& defaultSuffix)
{
    return Run(parent, QFileDialog::AcceptSave, title, filter, defaultSuffix);
}

void FileDialog::SetNextFileName(const QString& fileName)
{
    g_nextFileNames.append(fileName);
}

void FileDialog::ResetSeam()
{
    g_nextFileNames.clear();
}
