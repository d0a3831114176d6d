#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Requests sent with one key, by kind.
struct RequestCounts
{
    qint64 searches = 0;
    // Details and channels requests together: each is a unit of the same daily pool.
    qint64 details = 0;
};

// Requests sent with the key of this fingerprint since the time given, over all runs, read from
// a history file without opening a store: nothing is created, changed, moved aside or warned
// about (that is the store's part when it opens the file). Nothing when the file is missing,
// cannot be read, or is not a regular file (a link, a folder, a device).
std::optional<RequestCounts> ReadRequestCountsFromFile(const QString& fileName,
                                                       const QString& keyFingerprint,
                                                       const QDateTime& sinceUtc);
