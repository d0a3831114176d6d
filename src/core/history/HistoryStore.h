#pragma once

#include "search/SearchRun.h"
#include "uYouTubeData.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FileLock;
class QSqlQuery;

// The research history: every run, its requests, its search responses and its rows, kept in one
// SQLite file as they happen, so a run that is cut off keeps what it had.
//
// Never in the way: a store that cannot open or write its file stops reading and writing for the
// rest of its life, throws nothing, and leaves one warning in plain words (Problem(), and
// TakeHistoryWarning() once per program start). A damaged file is moved aside as
// "history.sqlite.corrupt-YYYYMMDD-HHMMSS" and a fresh one is started.

enum class RunSource
{
    Window,
    CommandLine,
};

enum class RunState
{
    Running,     // its program is still at it
    Completed,   // every line handled
    Stopped,     // a stop was asked for before a keyword
    Declined,    // No to the question after a failed search request
    Failed,      // a response lacked a required value; the message says which
    Interrupted, // its program ended without finishing it (killed, crashed, power cut)
};

// "window" or "cli".
QString RunSourceName(RunSource source);
// "running", "completed", "stopped", "declined", "failed" or "interrupted".
QString RunStateName(RunState state);

// One run as the list shows it.
struct RunSummary
{
    qint64 id = 0;
    QDateTime startedUtc;
    QDateTime endedUtc; // invalid while running and for an interrupted run
    RunSource source = RunSource::Window;
    QStringList keywordLines; // as the run was given them, blank ones included
    qint64 rowCount = 0;
    RunState state = RunState::Running;
    QString message; // Failed: the error's message

    // The non-blank keyword lines, trimmed.
    QStringList Keywords() const;
};

// A kept run's keyword lines, as the run was given them, and its rows in the order they arrived.
struct LoadedRun
{
    QStringList keywordLines;
    std::vector<TYouTubeItem> rows;
};

// Requests sent with one key, by kind.
struct RequestCounts
{
    qint64 searches = 0;
    qint64 details = 0;
};

enum class DeleteResult
{
    Deleted,
    NotFound,
    Running, // its program is still at it: not deleted
    Failed,  // the store could not do it (Problem() says why)
};

// The first 16 hexadecimal digits of the SHA-256 of the key's UTF-8 bytes: lets counts be kept
// per key without keeping the key.
QString KeyFingerprint(const QString& apiKey);

// The first warning any store gave since the program started, once; empty after that and when
// none was given.
QString TakeHistoryWarning();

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

    const QString& FileName() const { return m_fileName; }
    // False once the file could not be opened, read or written.
    bool IsOpen() const { return m_open; }
    // This store's warning; empty when it had none.
    const QString& Problem() const { return m_problem; }

    // Writing, as a run goes. Each change is committed before the call returns. A runId of 0
    // (no run was begun) is ignored.

    // Starts a run record in state running; its id, or 0 when the store is not open.
    qint64 BeginRun(RunSource source, const QStringList& keywordLines,
                    const QString& keyFingerprint);
    // Takes up a run that is not running, to go on with it (resume): state running again, rows
    // appended after its last one. False when it does not exist, is running, or on failure.
    bool ContinueRun(qint64 runId);
    // A non-blank line's search is about to start; runningNumber is the number before its first
    // element. A line started before (a continued run) keeps what its search kept.
    void RecordKeywordStarting(qint64 runId, qsizetype lineIndex, int32_t runningNumber);
    // A request ended. For a search request of the line last started, its status is kept with
    // the search, and the body too when status is 200. A failed request keeps the reason its
    // error body gives (ReadApiError).
    void RecordRequest(qint64 runId, RequestKind kind, const QString& subject, int status,
                       const QByteArray& body, qint64 elapsedMs, const QString& keyFingerprint);
    // A row was appended: kept at the next position with the time it arrived.
    void RecordRow(qint64 runId, const TYouTubeItem& record);
    // The run ended. nextLine / nextRunningNumber: where a continuation starts.
    void FinishRun(qint64 runId, RunState end, const QString& message, qsizetype nextLine,
                   int32_t nextRunningNumber);

    // Reading and housekeeping. On a failure each gives nothing and the store closes.

    // Every run, newest first.
    QList<RunSummary> ListRuns();
    std::optional<RunSummary> FindRun(qint64 runId);
    // The newest run's id.
    std::optional<qint64> LastRunId();
    // The run's keyword lines and its rows, in the order they arrived. Nothing when the run does
    // not exist or on failure.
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
    // ranks of its rows kept already. Nothing when the run does not exist or on failure.
    std::optional<ResumePoint> ResumePointOf(qint64 runId);
    // Requests sent with the key of this fingerprint since the time given, over all runs.
    RequestCounts CountRequestsSince(const QString& keyFingerprint, const QDateTime& sinceUtc);
    // The same, read from a history file without opening a store: nothing is created, changed,
    // moved aside or warned about (that is the store's part when it opens the file). Nothing
    // when the file is missing, cannot be read, or is not a regular file (a link, a folder, a
    // device).
    static std::optional<RequestCounts> ReadRequestCounts(const QString& fileName,
                                                          const QString& keyFingerprint,
                                                          const QDateTime& sinceUtc);

private:
    struct ActiveRun;

    void Open(int retentionDays);
    bool OpenFile();
    bool PrepareSchema();
    bool UseWriteAheadLog();
    int UserVersion();
    void Close();
    // The store's failure: closes it and keeps the warning. Always false.
    bool FailWith(const QString& problem);
    // A failed statement: a damaged file is moved aside, anything else closes the store.
    // Always false.
    bool Fail(const QSqlQuery& query);
    bool PutAside();
    // Each runs a statement when the store is open; a failure goes through Fail.
    bool Run(QSqlQuery& query);
    bool Run(QSqlQuery& query, const QString& statement);
    bool Run(const QString& statement);
    bool Prepare(QSqlQuery& query, const QString& statement);
    bool SetDurable(bool durable);
    // Runs write, which makes one commit. In WAL mode at synchronous NORMAL a commit survives a
    // kill of the program at once, but a power cut only once the disk has it: making sure of
    // that (FULL) costs several milliseconds, as much as the rest of a run's commits together.
    // So a commit waits for the disk when durable is set (a run's end) or when the last one that
    // did is 2 seconds old; that sync covers every commit before it too, so a power cut loses at
    // most the last 2 seconds, which a resume fetches again.
    bool Commit(const std::function<bool()>& write, bool durable = false);
    QString LockFileName(const QString& token) const;
    // A new token and its lock, held while this store writes the run.
    std::unique_ptr<FileLock> TakeOwnerLock(QString& token);
    void MarkInterruptedRuns();
    QList<RunSummary> ReadRuns(const QString& where, const QVariant& value);

    QString m_fileName;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_open = false;
    bool m_putAside = false;
    QElapsedTimer m_sinceDurable;
    QString m_problem;
    std::unique_ptr<QSqlQuery> m_insertRow;
    std::unique_ptr<QSqlQuery> m_insertRequest;
    QMap<qint64, std::shared_ptr<ActiveRun>> m_active;
};
