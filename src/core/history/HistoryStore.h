#pragma once

#include "core/VideoRecord.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/HistoryRecords.h"
#include "core/history/RequestCounts.h"
#include "core/history/RunQueries.h"
#include "core/history/RunWriter.h"
#include "core/search/SearchRun.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The research history: every run, its requests, its search responses and its rows, kept in one
// SQLite file as they happen, so a run that is cut off keeps what it had. The file's life is
// HistoryDatabase's, the writing RunWriter's, the reading RunQueries'.
//
// Never in the way: a store that cannot open or write its file stops reading and writing for the
// rest of its life, throws nothing, and leaves one warning in plain words (Problem(), and
// TakeHistoryWarning() once per program start). A damaged file is moved aside as
// "history.sqlite.corrupt-YYYYMMDD-HHMMSS" and a fresh one is started.

class HistoryStore
{
public:
    static constexpr int DefaultRetentionDays = 30;

    // "history.sqlite" in the per-user data folder (QStandardPaths::AppDataLocation); empty
    // when the system gives none.
    static QString DefaultFileName();

    // Opens the file, creating it (mode 0600) and its folder when missing, marks runs whose
    // program is gone as interrupted, and deletes what is older than retentionDays (not when 0
    // or less). A path that is a link, a folder or a special file is "not a regular file": the
    // store is off and leaves it as it is. Another program creating the file at the same moment
    // is waited for.
    explicit HistoryStore(const QString& fileName = DefaultFileName(),
                          int retentionDays = DefaultRetentionDays);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const QString& FileName() const { return m_database.FileName(); }
    // False once the file could not be opened, read or written.
    bool IsOpen() const { return m_database.IsOpen(); }
    // This store's warning; empty when it had none.
    const QString& Problem() const { return m_database.Problem(); }

    // Writing, as a run goes. Each change is committed before the call returns, unless the store
    // gathers them (see SetGathering). A runId of 0 (no run was begun) is ignored.

    // Starts a run record in state running; its id, or 0 when the store is not open.
    qint64 BeginRun(RunSource source, const QStringList& keywordLines,
                    const QString& keyFingerprint, const SearchOptions& options = {});
    // Takes up a run that is not running, to go on with it (resume): state running again, rows
    // appended after its last one. False when it does not exist, is running, or on failure.
    bool ContinueRun(qint64 runId);
    // A non-blank line's search is about to start; runningNumber is the number before its first
    // element. A line started before (a continued run) keeps what its search kept.
    void RecordKeywordStarting(qint64 runId, qsizetype lineIndex, int32_t runningNumber);
    // A further page (2 on) of the line last started is about to be asked; a page asked before
    // (a continued run) is replaced.
    void RecordPageStarting(qint64 runId, qsizetype lineIndex, int page);
    // A request ended. For a search request of the line (or page) last started, its status is
    // kept with the search, and the body too when status is 200. A failed request keeps the reason
    // its error body gives (ReadApiError).
    void RecordRequest(qint64 runId, RequestKind kind, const QString& subject, int status,
                       const QByteArray& body, qint64 elapsedMs, const QString& keyFingerprint);
    // A row was appended: kept at the next position with the time it arrived, and what it
    // carries beside its record.
    void RecordRow(qint64 runId, const VideoRecord& record, const RowExtras& extras = {});
    // A channels request answered: its channels' subscriber counts (a later answer for a channel
    // replaces the earlier one).
    void RecordChannelSizes(qint64 runId, const ChannelSizes& sizes);
    // The run ended. nextLine / nextRunningNumber: where a continuation starts.
    void FinishRun(qint64 runId, RunState end, const QString& message, qsizetype nextLine,
                   int32_t nextRunningNumber);
    // Gathering: keyword starts, requests, rows and channel sizes are held and committed together
    // at CommitPending, or before a run's beginning or end, any reading, or when the store goes.
    // For a run that commits while its next request is on its way. Off by default.
    void SetGathering(bool gathering);
    void CommitPending();

    // Reading and housekeeping. On a failure each gives nothing and the store closes.

    // Every run, newest first.
    QList<RunSummary> ListRuns();
    std::optional<RunSummary> FindRun(qint64 runId);
    // The newest run's id.
    std::optional<qint64> LastRunId();
    // The run's keyword lines and its rows, in the order they arrived, with their extras (none
    // for rows kept by a version before extras; rows kept before their publication moment take
    // it from the run's kept search responses), and the channel sizes it was given. Nothing when
    // the run does not exist or on failure.
    std::optional<LoadedRun> LoadRun(qint64 runId);
    // The day the run's rows were fetched, the as-of day of its keyword summary: the local date
    // of the time its newest row arrived; for a run without rows, of the time it started.
    // Invalid when the run does not exist or on failure.
    QDate FetchDay(qint64 runId);
    DeleteResult DeleteRun(qint64 runId);
    // Deletes runs started more than days days ago whole (their search responses with them),
    // and rows and requests older than that; runs still going on stay. The number of runs deleted,
    // or -1 on failure.
    qint64 PruneOlderThan(int days);
    // Where a continuation of the run starts: the first line not handled to its end, the
    // running number before it, its kept search response (when its search got 200) and the
    // ranks of its rows kept already with their channels. Nothing when the run does not exist or on
    // failure.
    std::optional<ResumePoint> ResumePointOf(qint64 runId);
    // The run's kept searches, in the order of their lines; only those of the lines given when
    // lines is not empty. Nothing when the run does not exist or on failure.
    std::optional<std::vector<KeptSearch>> KeptSearches(qint64 runId,
                                                        const QList<qsizetype>& lines = {});
    // The run's rows in the order they arrived, with their arrival times, channels and
    // publication moments, as tracking reads them: of each record only id, uploaded, title,
    // viewCount, keyword, totalResults and rank; only the rows of the keyword given (the row's
    // keyword exactly) when it is not empty. Nothing on failure.
    std::optional<std::vector<KeptRow>> KeptRows(qint64 runId, const QString& keyword = {});
    // The subscriber counts the run's channels requests gave (empty when it made none). Nothing
    // on failure.
    std::optional<ChannelSizes> KeptChannelSizes(qint64 runId);
    // Requests sent with the key of this fingerprint since the time given, over all runs, read
    // from a history file without opening a store (see ReadRequestCountsFromFile).
    static std::optional<RequestCounts> ReadRequestCounts(const QString& fileName,
                                                          const QString& keyFingerprint,
                                                          const QDateTime& sinceUtc);

private:
    // The reading side, with what was gathered written first.
    RunQueries& Queries();

    HistoryDatabase m_database;
    RunWriter m_writer;
    RunQueries m_queries;
};
