#pragma once

#include "core/history/HistoryRecords.h"
#include "core/search/SearchRun.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class HistoryDatabase;

// Reads the kept runs, and deletes them. On a failure each gives nothing and the database is
// off.
class RunQueries
{
public:
    explicit RunQueries(HistoryDatabase& database) : m_database(database) {}

    // See HistoryStore for each.
    QList<RunSummary> ListRuns();
    std::optional<RunSummary> FindRun(qint64 runId);
    std::optional<qint64> LastRunId();
    std::optional<LoadedRun> LoadRun(qint64 runId);
    QDate FetchDay(qint64 runId);
    DeleteResult DeleteRun(qint64 runId);
    qint64 PruneOlderThan(int days);
    std::optional<ResumePoint> ResumePointOf(qint64 runId);
    std::optional<std::vector<KeptSearch>> KeptSearches(qint64 runId,
                                                        const QList<qsizetype>& lines);
    std::optional<std::vector<KeptRow>> KeptRows(qint64 runId, const QString& keyword);

    // The subscriber counts the run's channels requests gave.
    std::optional<ChannelSizes> KeptChannelSizes(qint64 runId);

private:
    QList<RunSummary> ReadRuns(const QString& where, const QVariant& value);
    // Rows kept before rows carried their publication moment take it from the run's kept search
    // responses (the same video's publishedAt). False on failure.
    bool AddKeptMoments(qint64 runId, const std::vector<VideoRecord>& records,
                        std::vector<RowExtras>& extras);

    HistoryDatabase& m_database;
};
