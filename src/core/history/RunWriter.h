#pragma once

#include "core/history/HistoryRecords.h"
#include "core/search/SearchRun.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class HistoryDatabase;
class QSqlQuery;

// Writes runs into the history as they go: each change is committed before the call returns, or,
// while gathering, with the others at CommitPending. Calls for a run this writer did not begin or
// continue (a runId of 0 included) are ignored.
class RunWriter
{
public:
    explicit RunWriter(HistoryDatabase& database);
    ~RunWriter();
    RunWriter(const RunWriter&) = delete;
    RunWriter& operator=(const RunWriter&) = delete;

    // Prepares the statements a run makes again and again, after the database has opened. False
    // when its tables do not take them (the database is then off).
    bool PrepareStatements();

    // See HistoryStore for each.
    qint64 BeginRun(RunSource source, const QStringList& keywordLines,
                    const QString& keyFingerprint, const SearchOptions& options);
    bool ContinueRun(qint64 runId);
    void RecordKeywordStarting(qint64 runId, qsizetype lineIndex, int32_t runningNumber);
    void RecordPageStarting(qint64 runId, qsizetype lineIndex, int page);
    void RecordRequest(qint64 runId, RequestKind kind, const QString& subject, int status,
                       const QByteArray& body, qint64 elapsedMs, const QString& keyFingerprint);
    void RecordRow(qint64 runId, const VideoRecord& record, const RowExtras& extras);
    void RecordChannelSizes(qint64 runId, const ChannelSizes& sizes);
    void FinishRun(qint64 runId, RunState end, const QString& message, qsizetype nextLine,
                   int32_t nextRunningNumber);

    // Gathering: keyword starts, requests, rows and channel sizes are held in memory and written
    // in one commit at CommitPending, as is a run's beginning (written at once, committed with
    // them); a run's end and any reading write them first. A commit per change costs more than the
    // rest of a run's work, and a run that commits while its next request is on its way spends
    // nothing on it. Off by default.
    void SetGathering(bool gathering);
    // Writes and commits what was gathered. False when the database failed.
    bool CommitPending();

private:
    struct ActiveRun;

    // Runs write, which makes one commit. In WAL mode at synchronous NORMAL a commit survives a
    // kill of the program at once, but a power cut only once the disk has it: making sure of
    // that (FULL) costs several milliseconds, as much as the rest of a run's commits together.
    // So a commit waits for the disk when durable is set (a run's end) or when the last one that
    // did is 2 seconds old; that sync covers every commit before it too, so a power cut loses at
    // most the last 2 seconds, which a resume fetches again.
    // What was gathered is written first, in the same commit.
    bool Commit(const std::function<bool()>& write, bool durable = false);
    // Writes what was gathered and then write in one transaction (the open one, if any), and
    // commits it.
    bool WriteAndCommit(const std::function<bool()>& write);
    // Holds a change while gathering, commits it at once otherwise.
    void Keep(std::function<bool()> write);
    // The database closed: its statements go, and the runs' locks are let go.
    void Forget();

    HistoryDatabase& m_database;
    QElapsedTimer m_sinceDurable;
    std::unique_ptr<QSqlQuery> m_insertRow;
    std::unique_ptr<QSqlQuery> m_insertRequest;
    QMap<qint64, std::shared_ptr<ActiveRun>> m_active;
    bool m_gathering = false;
    std::vector<std::function<bool()>> m_gathered; // in the order they came
    bool m_transactionOpen = false; // holds a gathering run's beginning, not committed yet
};
