#include "gui/desktop/RecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString Key()
{
    return QStringLiteral("RecentFiles/Projects");
}

QString Normal(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

bool SamePath(const QString& a, const QString& b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

void Store(const QStringList& files)
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    if (files.isEmpty())
        settings.remove(Key());
    else
        settings.setValue(Key(), files);
}

QStringList Without(QStringList files, const QString& path)
{
    files.removeIf([&](const QString& kept) { return SamePath(kept, path); });
    return files;
}

} // namespace

QStringList RecentFiles::Load()
{
    const QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    QStringList files;
    // A hand-edited list may hold blanks, repeats or more than the menu shows.
    for (const QString& file : settings.value(Key()).toStringList()) {
        if (file.isEmpty() || files.size() == MaxCount)
            continue;
        if (Without(files, file).size() == files.size())
            files.append(file);
    }
    return files;
}

void RecentFiles::Add(const QString& fileName)
{
    const QString path = Normal(fileName);
    QStringList files = Without(Load(), path);
    files.prepend(path);
    Store(files.mid(0, MaxCount));
}

void RecentFiles::Remove(const QString& fileName)
{
    // As listed, and as Add would have put it: a hand-edited entry may be relative or lack the
    // drive letter.
    Store(Without(Without(Load(), fileName), Normal(fileName)));
}

void RecentFiles::Clear()
{
    Store({});
}
