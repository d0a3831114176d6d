/*
 * Records search runs in the history database as they happen. BeginRun or ContinueRun takes an
 * owner lock and adds the run to m_active. The Record methods turn each event into a closure
 * handed to Keep, and FinishRun commits the run's end with a disk sync and drops the run. Keep
 * commits each closure at once or, while gathering, queues it in m_gathered until CommitPending.
 * Commit and WriteAndCommit run the queued closures in arrival order inside one transaction,
 * followed by the caller's own write. When the database closes, Forget drops the queue, the
 * prepared statements and the active runs.
 */
#include "core/history/RunWriter.h"

#include "core/files/ProjectFile.h"
#include "core/history/HistoryColumns.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunOwners.h"
#include "core/platform/FileLock.h"
#include "core/search/ApiError.h"

#include <QDateTime>
#include <QSqlQuery>

#include <utility>

namespace {

// At most this long between commits that wait for the disk (see RunWriter::Commit).
constexpr qint64 DurableEveryMs = 2000;

// A failed request's reason as the API's error body gives it (quotaExceeded, keyInvalid, ...);
// null for a success and for a body without one.
QVariant FailureReason(int status, const QByteArray& body)
{
    // Only status 200 counts as a success; any other status, other 2xx codes included, is read for
    // a reason.
    if (status == 200)
        return QVariant(QMetaType(QMetaType::QString));
    // The reason is cut to 100 characters, and an empty one is stored as a null string rather than
    // an empty text.
    const QString reason = ReadApiError(body).reason.left(100);
    return reason.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(reason);
}

// "?, ?, ?": count placeholders of a statement.
QString Marks(int count)
{
    // Marks(3) gives "?, ?, ?" and Marks(0) gives an empty string.
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1String(", "));
}

} // namespace

// State held while this writer owns a run: the owner lock, the position the next row gets, and the
// keyword line and page that a search request's response is written against. A lastLine of -1
// means no keyword has started yet.
struct RunWriter::ActiveRun
{
    std::unique_ptr<FileLock> lock;
    // Positions count up from 0 per run; ContinueRun starts them after the largest stored
    // position, so resumed rows never reuse one.
    qint64 nextPosition = 0;
    qsizetype lastLine = -1;
    int lastPage = 1; // of lastLine
};

RunWriter::RunWriter(HistoryDatabase& database) : m_database(database)
{
    // The database calls Forget when it closes, so statements prepared on it and held changes are
    // not used afterwards; the destructor removes the callback again.
    m_database.SetClosing([this] { Forget(); });
}

RunWriter::~RunWriter()
{
    // Anything still gathered is committed before the callback is removed.
    CommitPending();
    m_database.SetClosing(nullptr);
}

void RunWriter::Forget()
{
    // Held closures are dropped without running and the flag is cleared without a COMMIT, so a
    // later CommitPending finds nothing to do and returns true.
    m_gathered.clear();
    m_transactionOpen = false;
    m_active.clear();
    m_insertRow.reset();
    m_insertRequest.reset();
}

bool RunWriter::PrepareStatements()
{
    // Both statements are prepared into locals and stored only when both succeed, so the members
    // are never left with one prepared and not the other.
    auto insertRow = std::make_unique<QSqlQuery>();
    // The three leading columns (run, position, arrived) plus the field and extras columns each
    // get one placeholder, matching the values RecordRow binds in that order.
    if (!m_database.Prepare(*insertRow,
                            QStringLiteral("INSERT INTO rows (run, position, arrived, %1, %2) "
                                           "VALUES (%3)")
                                .arg(FieldColumns(), ExtrasColumns(),
                                     Marks(StoredFieldCount + 3 + ExtrasColumnCount))))
        return false;
    auto insertRequest = std::make_unique<QSqlQuery>();
    if (!m_database.Prepare(*insertRequest,
                            QStringLiteral("INSERT INTO requests (run, sent, kind, subject, "
                                           "status, duration_ms, key_fingerprint, reason) VALUES "
                                           "(?, ?, ?, ?, ?, ?, ?, ?)")))
        return false;
    m_insertRow = std::move(insertRow);
    m_insertRequest = std::move(insertRequest);
    return true;
}

bool RunWriter::Commit(const std::function<bool()>& write, bool durable)
{
    // A commit waits for the disk when asked, on the first commit (timer not yet started), or once
    // 2000 ms have passed since the last such one; for example, a commit 2500 ms after the last
    // sync becomes durable.
    durable = durable || !m_sinceDurable.isValid() || m_sinceDurable.hasExpired(DurableEveryMs);
    // The safety level cannot change inside a transaction: an open one is committed first.
    if (durable && m_transactionOpen && !WriteAndCommit([] { return true; }))
        return false;
    // No transaction is open here any more: the empty write above committed the held BEGIN
    // together with everything gathered, so the real write starts a fresh transaction at the
    // durable level.
    if (durable && !m_database.SetDurable(true))
        return false;
    if (!WriteAndCommit(write))
        return false;
    // The cheaper level comes back only after a successful durable commit, and the timer restarts,
    // so commits in the next 2000 ms skip the wait. An earlier failure returns false with the
    // durable level still set.
    if (durable) {
        m_sinceDurable.restart();
        return m_database.SetDurable(false);
    }
    return true;
}

bool RunWriter::WriteAndCommit(const std::function<bool()>& write)
{
    // The queue is taken before anything runs, so a closure that fails leaves nothing to replay;
    // changes after it in the queue are not written.
    const std::vector<std::function<bool()>> gathered = std::exchange(m_gathered, {});
    // A BEGIN left open by a gathering BeginRun is reused instead of sending another; exchange
    // clears the flag either way.
    if (!std::exchange(m_transactionOpen, false) && !m_database.Run(QStringLiteral("BEGIN")))
        return false;
    for (const std::function<bool()>& change : gathered) {
        if (!change())
            return false;
    }
    // write runs after the gathered changes, in the same transaction, and COMMIT is skipped when
    // it fails.
    return write() && m_database.Run(QStringLiteral("COMMIT"));
}

void RunWriter::Keep(std::function<bool()> write)
{
    // Closures run later, so each captures by value what it needs, including timestamps taken at
    // the call rather than at commit.
    m_gathered.push_back(std::move(write));
    if (!m_gathering)
        CommitPending();
}

void RunWriter::SetGathering(bool gathering)
{
    // Turning gathering off commits what was held.
    m_gathering = gathering;
    if (!gathering)
        CommitPending();
    else if (!m_sinceDurable.isValid())
        m_sinceDurable.start(); // its first commit waits no sooner than any other
}

bool RunWriter::CommitPending()
{
    // A database that closed has let go of both (Forget).
    if (m_gathered.empty() && !m_transactionOpen)
        return true;
    // The empty write only carries the gathered changes and any open BEGIN into one commit,
    // durable if the 2000 ms interval has passed.
    return Commit([] { return true; });
}

qint64 RunWriter::BeginRun(RunSource source, const QStringList& keywordLines,
                           const QString& keyFingerprint, const SearchOptions& options)
{
    // 0 is the failure value; later calls with it find no entry in m_active and do nothing.
    if (!m_database.IsOpen())
        return 0;
    QString token;
    // The token filled in here is stored as the run's owner, and the lock stays in ActiveRun while
    // the run is active.
    std::unique_ptr<FileLock> lock = TakeOwnerLock(m_database, token);
    if (!lock)
        return 0;
    QSqlQuery query;
    // The insert is a closure so it can run either inside the held transaction or through Commit;
    // it binds five fixed values, then OptionsColumnCount option values.
    const auto insert = [&] {
        return m_database.Execute(
            query,
            QStringLiteral("INSERT INTO runs (started, source, keyword_lines, state, "
                           "key_fingerprint, owner, %1) VALUES (?, ?, ?, 'running', ?, ?, %2)")
                .arg(OptionsColumns(), Marks(OptionsColumnCount)),
            QVariantList{NowText(), RunSourceName(source), LinesText(keywordLines),
                         TextValue(keyFingerprint), token} +
                OptionsValues(options));
    };
    bool written = false;
    if (m_gathering) {
        // Its commit waits with what follows for the first request to go out.
        written = CommitPending() && m_database.Run(QStringLiteral("BEGIN"));
        // The flag is set only when BEGIN succeeded, so the next WriteAndCommit continues this
        // transaction and the run's row commits together with the gathered changes after it.
        m_transactionOpen = written;
        written = written && insert();
    } else {
        written = Commit(insert);
    }
    if (!written)
        return 0;
    // Both branches executed query through the closure's reference, so the new id is read from it.
    const qint64 id = query.lastInsertId().toLongLong();
    auto active = std::make_shared<ActiveRun>();
    active->lock = std::move(lock);
    m_active.insert(id, active);
    return id;
}

bool RunWriter::ContinueRun(qint64 runId)
{
    // A run already active here is refused, and gathered changes are committed before the run is
    // taken over.
    if (!m_database.IsOpen() || m_active.contains(runId) || !CommitPending())
        return false;
    MarkInterruptedRuns(m_database);
    QString token;
    std::unique_ptr<FileLock> lock = TakeOwnerLock(m_database, token);
    if (!lock)
        return false;
    QSqlQuery update;
    // The state guard matches exactly one row only for an existing run that is not running;
    // otherwise false is returned and the lock is released as it goes out of scope.
    if (!m_database.Execute(update,
                            QStringLiteral("UPDATE runs SET state = 'running', owner = ?, ended = "
                                           "NULL, message = NULL, next_line = NULL, next_number = "
                                           "NULL WHERE id = ? AND state != 'running'"),
                            {token, runId}) ||
        update.numRowsAffected() != 1)
        return false;

    QSqlQuery last;
    // COALESCE gives 0 for a run without rows; stored positions 0 to 41 give 42.
    if (!m_database.Execute(last,
                            QStringLiteral("SELECT COALESCE(MAX(position) + 1, 0) FROM rows "
                                           "WHERE run = ?"),
                            {runId}))
        return false;
    auto active = std::make_shared<ActiveRun>();
    active->lock = std::move(lock);
    active->nextPosition = last.next() ? last.value(0).toLongLong() : 0;
    m_active.insert(runId, active);
    return true;
}

void RunWriter::RecordKeywordStarting(qint64 runId, qsizetype lineIndex, int32_t runningNumber)
{
    // value() gives a null pointer for a run not in m_active, so unknown runs are skipped.
    const auto active = m_active.value(runId);
    if (!m_database.IsOpen() || !active)
        return;
    // A continued run starts its line again: what its search kept (the response, and through
    // it the rows kept already) stays, or a later resume would send the search again and fetch
    // those rows twice.
    active->lastLine = lineIndex;
    // Page 1 means the next search response goes to the searches row itself.
    active->lastPage = 1;
    // The started time is taken at this call, not when the closure runs at commit.
    Keep([this, runId, lineIndex, runningNumber, started = NowText()] {
        QSqlQuery query;
        return m_database.Execute(query,
                                  QStringLiteral("INSERT OR IGNORE INTO searches (run, line, "
                                                 "number_before, started) VALUES (?, ?, ?, ?)"),
                                  {runId, qint64(lineIndex), runningNumber, started});
    });
}

void RunWriter::RecordPageStarting(qint64 runId, qsizetype lineIndex, int page)
{
    const auto active = m_active.value(runId);
    // A page is recorded only for the line last started; pages for any other line are dropped.
    if (!m_database.IsOpen() || !active || lineIndex != active->lastLine)
        return;
    active->lastPage = page;
    Keep([this, runId, lineIndex, page, started = NowText()] {
        QSqlQuery query;
        return m_database.Execute(query,
                                  QStringLiteral("INSERT OR REPLACE INTO search_pages (run, line, "
                                                 "page, started) VALUES (?, ?, ?, ?)"),
                                  {runId, qint64(lineIndex), page, started});
    });
}

void RunWriter::RecordRequest(qint64 runId, RequestKind kind, const QString& subject, int status,
                              const QByteArray& body, qint64 elapsedMs,
                              const QString& keyFingerprint)
{
    const auto active = m_active.value(runId);
    if (!m_database.IsOpen() || !active)
        return;
    // The sent time is set back by elapsedMs to when the request went out; with 1500 ms it is 1.5
    // s before this call.
    QVariantList request{runId,
                         TimeText(QDateTime::currentDateTimeUtc().addMSecs(-elapsedMs)),
                         KindName(kind),
                         TextValue(subject),
                         status,
                         elapsedMs,
                         TextValue(keyFingerprint)};
    // A search's request and its response are kept together.
    const qsizetype searchLine =
        kind == RequestKind::Search && active->lastLine >= 0 ? active->lastLine : -1;
    // Line and page are copied now, because later Record calls change them before the closure
    // runs.
    const int page = active->lastPage;
    Keep([this, runId, request = std::move(request), searchLine, page, status, body]() mutable {
        // The reason is read at commit time and bound as the eighth value, after the seven above.
        request.append(FailureReason(status, body));
        if (!m_database.Execute(*m_insertRequest, request))
            return false;
        // Requests that are not searches, and searches before any keyword started, stop after the
        // requests row.
        if (searchLine < 0)
            return true;
        QSqlQuery update;
        // Only a 200 body is kept; a failed search stores its status with a null body.
        const QVariant kept =
            status == 200 ? QVariant(body) : QVariant(QMetaType(QMetaType::QByteArray));
        // Page 1 updates the searches row, and later pages update the search_pages row that
        // RecordPageStarting inserted.
        if (page > 1)
            return m_database.Execute(update,
                                      QStringLiteral("UPDATE search_pages SET status = ?, body = ? "
                                                     "WHERE run = ? AND line = ? AND page = ?"),
                                      {status, kept, runId, qint64(searchLine), page});
        return m_database.Execute(
            update,
            QStringLiteral("UPDATE searches SET status = ?, body = ? WHERE run = ? AND line = ?"),
            {status, kept, runId, qint64(searchLine)});
    });
}

void RunWriter::RecordRow(qint64 runId, const VideoRecord& record, const RowExtras& extras)
{
    const auto active = m_active.value(runId);
    if (!m_database.IsOpen() || !active)
        return;
    // The position is taken and incremented at the call, so rows keep the order of RecordRow calls
    // even though they are written later.
    Keep([this, runId, position = active->nextPosition++, arrived = NowText(), record, extras] {
        QVariantList values{runId, position, arrived};
        for (int i = 0; i < StoredFieldCount; ++i) {
            const QVariant value = StoredFieldValue(record, i);
            // String fields go through TextValue; other types are bound as they are.
            values.append(value.typeId() == QMetaType::QString ? TextValue(value.toString())
                                                               : value);
        }
        // Extras follow the fields, in the order the prepared statement lists ExtrasColumns.
        values.append(ExtrasValues(extras));
        return m_database.Execute(*m_insertRow, values);
    });
}

void RunWriter::RecordChannelSizes(qint64 runId, const ChannelSizes& sizes)
{
    const auto active = m_active.value(runId);
    // An empty map writes nothing.
    if (!m_database.IsOpen() || !active || sizes.isEmpty())
        return;
    Keep([this, runId, sizes, arrived = NowText()] {
        // There is one statement per channel inside a single closure; the first failure returns
        // false and skips the rest. A channel without a size is stored as a null integer.
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            QSqlQuery query;
            if (!m_database.Execute(
                    query,
                    QStringLiteral("INSERT OR REPLACE INTO channels (run, channel_id, "
                                   "subscribers, arrived) VALUES (?, ?, ?, ?)"),
                    {runId, TextValue(it.key()),
                     it.value() ? QVariant(qint64(*it.value()))
                                : QVariant(QMetaType(QMetaType::LongLong)),
                     arrived}))
                return false;
        }
        return true;
    });
}

void RunWriter::FinishRun(qint64 runId, RunState end, const QString& message, qsizetype nextLine,
                          int32_t nextRunningNumber)
{
    const auto active = m_active.value(runId);
    if (!m_database.IsOpen() || !active)
        return;
    QSqlQuery query;
    // The end always waits for the disk and also writes everything gathered before it; the run
    // leaves m_active whether or not that commit succeeded.
    Commit(
        [&] {
            // The owner is cleared, and an empty message is stored as NULL.
            return m_database.Execute(
                query,
                QStringLiteral("UPDATE runs SET state = ?, message = ?, ended = ?, next_line = ?, "
                               "next_number = ?, owner = NULL WHERE id = ?"),
                {RunStateName(end), message.isEmpty() ? QVariant() : QVariant(message), NowText(),
                 qint64(nextLine), nextRunningNumber, runId});
        },
        true);
    m_active.remove(runId);
}
