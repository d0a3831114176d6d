#pragma once

#include <QString>
#include <QStringList>

// The projects last opened or saved, newest first, at most MaxCount, kept in the settings
// (group "RecentFiles", key "Projects", a list of absolute paths). A path is kept once: adding
// it again moves it to the front (on Windows the case of its letters does not count).
class RecentFiles
{
public:
    static constexpr int MaxCount = 8;

    static QStringList Load();
    // Puts the file's absolute path first.
    static void Add(const QString& fileName);
    static void Remove(const QString& fileName);
    static void Clear();
};
