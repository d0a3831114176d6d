/*
 * Owns one history file and builds from it a database, a writer and a query set that share it.
 * Writes pass straight to the writer. Every read goes through Queries(), which first commits what
 * the writer has gathered, so a reader sees the running run's latest changes. Construction opens
 * the file, prepares the writer, hands the open database to MarkInterruptedRuns and applies the
 * retention limit. Request counts are read from a named file instead of through this store's
 * connection.
 */
#include "core/history/HistoryStore.h"

#include "core/history/RunOwners.h"

#include <QStandardPaths>

QString HistoryStore::DefaultFileName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Empty when there is no per-user data folder, and that empty name is passed on unchanged.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/history.sqlite");
}

HistoryStore::HistoryStore(const QString& fileName, int retentionDays)
    : m_database(fileName), m_writer(m_database), m_queries(m_database)
{
    // A damaged file found on the way is moved aside, and a fresh one started once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The && skips preparing statements when opening fails, and the runs are touched only when
        // both steps succeed.
        if (m_database.Open() && m_writer.PrepareStatements()) {
            MarkInterruptedRuns(m_database);
            // A limit of 0 or less keeps every run.
            if (retentionDays > 0)
                m_queries.PruneOlderThan(retentionDays);
        }
        // Example: a damaged file makes attempt 0 fail and be put aside, so attempt 1 opens a
        // fresh file. The loop stops after that attempt whatever happens, so a second damaged file
        // leaves the store off.
        if (!m_database.WasPutAside())
            return;
    }
}

HistoryStore::~HistoryStore() = default;

qint64 HistoryStore::BeginRun(RunSource source, const QStringList& keywordLines,
                              const QString& keyFingerprint, const SearchOptions& options)
{
    return m_writer.BeginRun(source, keywordLines, keyFingerprint, options);
}

bool HistoryStore::ContinueRun(qint64 runId)
{
    return m_writer.ContinueRun(runId);
}

void HistoryStore::RecordKeywordStarting(qint64 runId, qsizetype lineIndex, int32_t runningNumber)
{
    m_writer.RecordKeywordStarting(runId, lineIndex, runningNumber);
}

void HistoryStore::RecordPageStarting(qint64 runId, qsizetype lineIndex, int page)
{
    m_writer.RecordPageStarting(runId, lineIndex, page);
}

void HistoryStore::RecordRequest(qint64 runId, RequestKind kind, const QString& subject, int status,
                                 const QByteArray& body, qint64 elapsedMs,
                                 const QString& keyFingerprint)
{
    m_writer.RecordRequest(runId, kind, subject, status, body, elapsedMs, keyFingerprint);
}

void HistoryStore::RecordRow(qint64 runId, const VideoRecord& record, const RowExtras& extras)
{
    m_writer.RecordRow(runId, record, extras);
}

void HistoryStore::RecordChannelSizes(qint64 runId, const ChannelSizes& sizes)
{
    m_writer.RecordChannelSizes(runId, sizes);
}

void HistoryStore::FinishRun(qint64 runId, RunState end, const QString& message, qsizetype nextLine,
                             int32_t nextRunningNumber)
{
    m_writer.FinishRun(runId, end, message, nextLine, nextRunningNumber);
}

void HistoryStore::SetGathering(bool gathering)
{
    m_writer.SetGathering(gathering);
}

void HistoryStore::CommitPending()
{
    m_writer.CommitPending();
}

RunQueries& HistoryStore::Queries()
{
    // Gathered changes are committed first so that every read and delete works on what the writer
    // already holds.
    m_writer.CommitPending();
    return m_queries;
}

QList<RunSummary> HistoryStore::ListRuns()
{
    return Queries().ListRuns();
}

std::optional<RunSummary> HistoryStore::FindRun(qint64 runId)
{
    return Queries().FindRun(runId);
}

std::optional<qint64> HistoryStore::LastRunId()
{
    return Queries().LastRunId();
}

std::optional<LoadedRun> HistoryStore::LoadRun(qint64 runId)
{
    return Queries().LoadRun(runId);
}

QDate HistoryStore::FetchDay(qint64 runId)
{
    return Queries().FetchDay(runId);
}

DeleteResult HistoryStore::DeleteRun(qint64 runId)
{
    return Queries().DeleteRun(runId);
}

qint64 HistoryStore::PruneOlderThan(int days)
{
    return Queries().PruneOlderThan(days);
}

std::optional<ResumePoint> HistoryStore::ResumePointOf(qint64 runId)
{
    return Queries().ResumePointOf(runId);
}

std::optional<std::vector<KeptSearch>> HistoryStore::KeptSearches(qint64 runId,
                                                                  const QList<qsizetype>& lines)
{
    return Queries().KeptSearches(runId, lines);
}

std::optional<std::vector<KeptRow>> HistoryStore::KeptRows(qint64 runId, const QString& keyword)
{
    return Queries().KeptRows(runId, keyword);
}

std::optional<ChannelSizes> HistoryStore::KeptChannelSizes(qint64 runId)
{
    return Queries().KeptChannelSizes(runId);
}

std::optional<RequestCounts> HistoryStore::ReadRequestCounts(const QString& fileName,
                                                             const QString& keyFingerprint,
                                                             const QDateTime& sinceUtc)
{
    // Reads the named file directly, so nothing gathered by this store's writer is committed
    // first.
    return ReadRequestCountsFromFile(fileName, keyFingerprint, sinceUtc);
}
