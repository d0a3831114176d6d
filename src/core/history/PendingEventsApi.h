#pragma once
// Temporary: the run's event types as agreed, until they land in search/SearchRun.h.

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <optional>

enum class RequestKind
{
    Search,
    Details
};

struct ResumePoint
{
    qsizetype lineIndex = 0;
    int32_t runningNumber = 0;
    std::optional<QByteArray> searchBody;
    QSet<int32_t> storedRanks;
};
