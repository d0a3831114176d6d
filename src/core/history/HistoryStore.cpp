#include "history/HistoryStore.h"

#include "files/ProjectFile.h"
#include "platform/FileLock.h"
#include "search/ApiError.h"
#include "uYouTubeData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <atomic>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Raised when the layout of the tables changes; an older program leaves a newer file alone.
constexpr int SchemaVersion = 1;

// Long enough for another program's commit to finish, short enough that a file locked for
// good costs a run one short wait before it goes on without the history.
constexpr int BusyTimeoutMs = 1000;

// At most this long between commits that wait for the disk (see HistoryStore::Commit).
constexpr qint64 DurableEveryMs = 2000;

// SQLite's primary result codes that the store tells apart.
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteIoError = 10;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteFull = 13;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteNotADatabase = 26;

QMutex warningMutex;
QString pendingWarning;
bool warningGiven = false;

void KeepWarning(const QString& text)
{
    QMutexLocker locker(&warningMutex);
    if (!warningGiven && pendingWarning.isEmpty())
        pendingWarning = text;
}

QString OffWarning(const QString& detail)
{
    return QStringLiteral("The research history is off: %1. Searches run as usual but are not "
                          "kept.")
        .arg(detail);
}

QString TimeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString NowText()
{
    return TimeText(QDateTime::currentDateTimeUtc());
}

QDateTime TimeOfText(const QVariant& value)
{
    if (value.isNull())
        return {};
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// Qt binds a null text as SQL NULL; a kept text is never NULL, so an empty one is bound.
// A failed request's reason as the API's error body gives it (quotaExceeded, keyInvalid, ...);
// null for a success and for a body without one.
QVariant FailureReason(int status, const QByteArray& body)
{
    if (status == 200)
        return QVariant(QMetaType(QMetaType::QString));
    const QString reason = ReadApiError(body).reason.left(100);
    return reason.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(reason);
}

QVariant TextValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString KindName(RequestKind kind)
{
    return kind == RequestKind::Search ? QStringLiteral("search") : QStringLiteral("details");
}

QString LinesText(const QStringList& lines)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

QStringList LinesOfText(const QString& text)
{
    QStringList lines;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    lines.reserve(array.size());
    for (const QJsonValue& value : array)
        lines.append(value.toString());
    return lines;
}

const QString& StateName(RunState state)
{
    static const QString names[] = {
        QStringLiteral("running"),  QStringLiteral("completed"), QStringLiteral("stopped"),
        QStringLiteral("declined"), QStringLiteral("failed"),    QStringLiteral("interrupted"),
    };
    return names[int(state)];
}

std::optional<RunState> StateOfName(const QString& name)
{
    for (int i = 0; i <= int(RunState::Interrupted); ++i) {
        if (StateName(RunState(i)) == name)
            return RunState(i);
    }
    return std::nullopt;
}

// The row fields' column names, quoted: they are the record's field names.
QString FieldColumns()
{
    QStringList names;
    for (int i = 0; i < StoredFieldCount; ++i)
        names.append(QLatin1Char('"') + QLatin1String(StoredFieldName(i)) + QLatin1Char('"'));
    return names.join(QLatin1String(", "));
}

QStringList SchemaStatements()
{
    QStringList fields;
    for (int i = 0; i < StoredFieldCount; ++i)
        fields.append(QStringLiteral("    \"%1\" %2 NOT NULL")
                          .arg(QLatin1String(StoredFieldName(i)), StoredFieldIsInteger(i)
                                                                      ? QLatin1String("INTEGER")
                                                                      : QLatin1String("TEXT")));
    return {
        // Times are UTC, ISO 8601 with milliseconds. owner: the lock file token of the program
        // that writes the run while it is running.
        QStringLiteral("CREATE TABLE runs (\n"
                       "    id INTEGER PRIMARY KEY,\n"
                       "    started TEXT NOT NULL,\n"
                       "    ended TEXT,\n"
                       "    source TEXT NOT NULL,\n"
                       "    keyword_lines TEXT NOT NULL,\n"
                       "    state TEXT NOT NULL,\n"
                       "    message TEXT,\n"
                       "    key_fingerprint TEXT NOT NULL,\n"
                       "    next_line INTEGER,\n"
                       "    next_number INTEGER,\n"
                       "    owner TEXT)"),
        QStringLiteral("CREATE INDEX runs_started ON runs (started)"),
        // One per non-blank line whose search started; body only for status 200.
        QStringLiteral("CREATE TABLE searches (\n"
                       "    run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,\n"
                       "    line INTEGER NOT NULL,\n"
                       "    number_before INTEGER NOT NULL,\n"
                       "    started TEXT NOT NULL,\n"
                       "    status INTEGER,\n"
                       "    body BLOB,\n"
                       "    PRIMARY KEY (run, line))"),
        // reason: the reason in a failed response's error body (quotaExceeded, keyInvalid, ...).
        QStringLiteral("CREATE TABLE requests (\n"
                       "    id INTEGER PRIMARY KEY,\n"
                       "    run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,\n"
                       "    sent TEXT NOT NULL,\n"
                       "    kind TEXT NOT NULL,\n"
                       "    subject TEXT NOT NULL,\n"
                       "    status INTEGER NOT NULL,\n"
                       "    reason TEXT,\n"
                       "    duration_ms INTEGER NOT NULL,\n"
                       "    key_fingerprint TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX requests_run ON requests (run)"),
        QStringLiteral("CREATE INDEX requests_sent ON requests (sent)"),
        QStringLiteral("CREATE INDEX requests_key ON requests (key_fingerprint, sent)"),
        QStringLiteral("CREATE TABLE rows (\n"
                       "    run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,\n"
                       "    position INTEGER NOT NULL,\n"
                       "    arrived TEXT NOT NULL,\n") +
            fields.join(QLatin1String(",\n")) +
            QStringLiteral(",\n    PRIMARY KEY (run, position))"),
        QStringLiteral("CREATE INDEX rows_arrived ON rows (arrived)"),
        QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion),
    };
}

int SqliteCode(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

QString ReasonOf(const QSqlError& error)
{
    switch (SqliteCode(error)) {
    case SqliteBusy:
    case SqliteLocked:
        return QStringLiteral("another program keeps it locked");
    case SqliteReadOnly:
        return QStringLiteral("it is read-only");
    case SqliteIoError:
        return QStringLiteral("the disk gave a read or write error");
    case SqliteFull:
        return QStringLiteral("the disk is full");
    case SqliteCantOpen:
        return QStringLiteral("the file or its folder cannot be written");
    default:
        break;
    }
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("an unknown error") : text;
}

// Owner-only mode for a regular file, set through the file opened without following a link, so
// that a link put in its place in the meantime changes nothing.
void MakePrivate(const QString& fileName)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
#else
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("korvelo-history-%1").arg(++counter);
}

} // namespace

struct HistoryStore::ActiveRun
{
    std::unique_ptr<FileLock> lock;
    qint64 nextPosition = 0;
    qsizetype lastLine = -1;
};

QString RunSourceName(RunSource source)
{
    return source == RunSource::Window ? QStringLiteral("window") : QStringLiteral("cli");
}

QString RunStateName(RunState state)
{
    return StateName(state);
}

QStringList RunSummary::Keywords() const
{
    QStringList keywords;
    for (const QString& line : keywordLines) {
        const QString keyword = TrimControl(line);
        if (!keyword.isEmpty())
            keywords.append(keyword);
    }
    return keywords;
}

QString KeyFingerprint(const QString& apiKey)
{
    const QByteArray hash = QCryptographicHash::hash(apiKey.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}

QString TakeHistoryWarning()
{
    QMutexLocker locker(&warningMutex);
    if (warningGiven || pendingWarning.isEmpty())
        return {};
    warningGiven = true;
    return std::exchange(pendingWarning, QString());
}

QString HistoryStore::DefaultFileName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/history.sqlite");
}

HistoryStore::HistoryStore(const QString& fileName, int retentionDays)
    : m_fileName(fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath()),
      m_connectionName(NewConnectionName())
{
    Open(retentionDays);
}

HistoryStore::~HistoryStore()
{
    Close();
}

void HistoryStore::Open(int retentionDays)
{
    // A damaged file found on the way is moved aside, and a fresh one started once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_putAside = false;
        if (OpenFile()) {
            MarkInterruptedRuns();
            if (retentionDays > 0)
                PruneOlderThan(retentionDays);
        }
        if (!m_putAside)
            return;
    }
}

bool HistoryStore::OpenFile()
{
    if (m_fileName.isEmpty())
        return FailWith(OffWarning(QStringLiteral("there is no per-user data folder")));
    QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return FailWith(OffWarning(
            QStringLiteral("the folder \"%1\" cannot be created").arg(info.absolutePath())));
    if (!info.exists() && !info.isSymLink()) {
        // SQLite gives its side files (-wal, -shm) the mode of the main file. A new-only open
        // never follows a link.
        QFile file(m_fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // Another program starting at the same moment may have made it: open that one.
            info.refresh();
            if (!info.exists() && !info.isSymLink())
                return FailWith(OffWarning(QStringLiteral("\"%1\" cannot be created (%2)")
                                               .arg(m_fileName, file.errorString())));
        }
    }
    // Modes are only ever set on a regular file of the store's own: a link (even to a regular
    // file), a folder or a device stays exactly as it is, and the history is off.
    info.refresh();
    if (info.isSymLink() || !info.isFile())
        return FailWith(OffWarning(QStringLiteral("\"%1\" is not a regular file").arg(m_fileName)));
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther))
        MakePrivate(m_fileName);

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!m_db.isValid())
        return FailWith(OffWarning(QStringLiteral("Qt's SQLite driver is not installed")));
    m_db.setDatabaseName(m_fileName);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open())
        return FailWith(OffWarning(QStringLiteral("\"%1\" cannot be opened (%2)")
                                       .arg(m_fileName, ReasonOf(m_db.lastError()))));
    m_open = true;
    return PrepareSchema();
}

int HistoryStore::UserVersion()
{
    QSqlQuery query(m_db);
    if (!Run(query, QStringLiteral("PRAGMA user_version")))
        return -1;
    return query.next() ? query.value(0).toInt() : 0;
}

bool HistoryStore::UseWriteAheadLog()
{
    // A new file's switch to WAL needs it alone for a moment, and SQLite does not wait for that:
    // a second program opening the new history at the same moment is told "busy" at once. It
    // tries again for as long as any statement waits.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!m_open)
            return false;
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("PRAGMA journal_mode = WAL")))
            return true;
        const int code = SqliteCode(query.lastError());
        if ((code != SqliteBusy && code != SqliteLocked) || waited.hasExpired(BusyTimeoutMs))
            return Fail(query);
        QThread::msleep(5);
    }
}

bool HistoryStore::PrepareSchema()
{
    // The first read tells a file that is not a database, or a damaged one.
    int version = UserVersion();
    if (version < 0)
        return false;

    // WAL lets the window and korvelo-cli read and write at the same time. Every commit
    // survives a kill of the program; see SetDurable for a power cut.
    if (!UseWriteAheadLog() || !SetDurable(false) ||
        !Run(QStringLiteral("PRAGMA foreign_keys = ON")))
        return false;

    if (version > SchemaVersion)
        return FailWith(OffWarning(
            QStringLiteral("\"%1\" was made by a newer version of Korvelo").arg(m_fileName)));
    if (version < SchemaVersion) {
        if (!Run(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        // Another program may have made the tables while this one waited.
        version = UserVersion();
        if (version < 0)
            return false;
        if (version == 0) {
            for (const QString& statement : SchemaStatements()) {
                if (!Run(statement))
                    return false;
            }
        }
        if (!Run(QStringLiteral("COMMIT")))
            return false;
    }

    QStringList marks;
    for (int i = 0; i < StoredFieldCount + 3; ++i)
        marks.append(QStringLiteral("?"));
    m_insertRow = std::make_unique<QSqlQuery>(m_db);
    if (!m_insertRow->prepare(
            QStringLiteral("INSERT INTO rows (run, position, arrived, %1) VALUES (%2)")
                .arg(FieldColumns(), marks.join(QLatin1String(", ")))))
        return Fail(*m_insertRow);
    m_insertRequest = std::make_unique<QSqlQuery>(m_db);
    if (!m_insertRequest->prepare(
            QStringLiteral("INSERT INTO requests (run, sent, kind, subject, status, duration_ms, "
                           "key_fingerprint, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")))
        return Fail(*m_insertRequest);
    return true;
}

void HistoryStore::Close()
{
    m_active.clear();
    m_insertRow.reset();
    m_insertRequest.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_open = false;
}

bool HistoryStore::FailWith(const QString& problem)
{
    if (m_problem.isEmpty()) {
        m_problem = problem;
        KeepWarning(problem);
    }
    Close();
    return false;
}

bool HistoryStore::Fail(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    const int code = SqliteCode(error);
    if (code == SqliteCorrupt || code == SqliteNotADatabase)
        return PutAside();
    return FailWith(
        OffWarning(QStringLiteral("\"%1\" cannot be used (%2)").arg(m_fileName, ReasonOf(error))));
}

bool HistoryStore::PutAside()
{
    Close();
    const QString aside = m_fileName + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_fileName, aside))
        return FailWith(OffWarning(
            QStringLiteral("\"%1\" is damaged and cannot be moved aside").arg(m_fileName)));
    // The write-ahead log belongs to the damaged file: a new file must not replay it.
    QFile::rename(m_fileName + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(m_fileName + QStringLiteral("-shm"));
    FailWith(QStringLiteral("The research history file \"%1\" was damaged. It was moved to \"%2\" "
                            "and a new one is started.")
                 .arg(m_fileName, aside));
    m_putAside = true;
    return false;
}

bool HistoryStore::Run(QSqlQuery& query)
{
    if (!m_open)
        return false;
    return query.exec() || Fail(query);
}

bool HistoryStore::Run(QSqlQuery& query, const QString& statement)
{
    if (!m_open)
        return false;
    return query.exec(statement) || Fail(query);
}

bool HistoryStore::Run(const QString& statement)
{
    QSqlQuery query(m_db);
    return Run(query, statement);
}

bool HistoryStore::Prepare(QSqlQuery& query, const QString& statement)
{
    if (!m_open)
        return false;
    query = QSqlQuery(m_db);
    query.setForwardOnly(true);
    return query.prepare(statement) || Fail(query);
}

bool HistoryStore::SetDurable(bool durable)
{
    return Run(durable ? QStringLiteral("PRAGMA synchronous = FULL")
                       : QStringLiteral("PRAGMA synchronous = NORMAL"));
}

bool HistoryStore::Commit(const std::function<bool()>& write, bool durable)
{
    durable = durable || !m_sinceDurable.isValid() || m_sinceDurable.hasExpired(DurableEveryMs);
    if (durable && !SetDurable(true))
        return false;
    if (!write())
        return false;
    if (durable) {
        m_sinceDurable.restart();
        return SetDurable(false);
    }
    return true;
}

QString HistoryStore::LockFileName(const QString& token) const
{
    return QFileInfo(m_fileName).absolutePath() + QStringLiteral("/history-locks/") + token +
           QStringLiteral(".lock");
}

std::unique_ptr<FileLock> HistoryStore::TakeOwnerLock(QString& token)
{
    token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString fileName = LockFileName(token);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    auto lock = std::make_unique<FileLock>(fileName);
    if (!lock->IsHeld()) {
        FailWith(OffWarning(QStringLiteral("the lock file \"%1\" cannot be made").arg(fileName)));
        return nullptr;
    }
    return lock;
}

void HistoryStore::MarkInterruptedRuns()
{
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("SELECT id, owner FROM runs WHERE state = 'running'")) ||
        !Run(query))
        return;
    QList<std::pair<qint64, QString>> gone;
    while (query.next()) {
        const QString owner = query.value(1).toString();
        if (owner.isEmpty() || CheckFileLock(LockFileName(owner)) == LockState::Free)
            gone.append({query.value(0).toLongLong(), owner});
    }
    query.finish();
    for (const auto& [id, owner] : gone) {
        QSqlQuery update;
        if (!Prepare(update, QStringLiteral("UPDATE runs SET state = 'interrupted', owner = NULL "
                                            "WHERE id = ? AND state = 'running' AND "
                                            "owner IS ?")))
            return;
        update.addBindValue(id);
        update.addBindValue(owner.isEmpty() ? QVariant() : QVariant(owner));
        if (!Run(update))
            return;
    }
}

qint64 HistoryStore::BeginRun(RunSource source, const QStringList& keywordLines,
                              const QString& keyFingerprint)
{
    if (!m_open)
        return 0;
    QString token;
    std::unique_ptr<FileLock> lock = TakeOwnerLock(token);
    if (!lock)
        return 0;
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("INSERT INTO runs (started, source, keyword_lines, state, "
                                       "key_fingerprint, owner) VALUES (?, ?, ?, 'running', ?, "
                                       "?)")))
        return 0;
    query.addBindValue(NowText());
    query.addBindValue(RunSourceName(source));
    query.addBindValue(LinesText(keywordLines));
    query.addBindValue(TextValue(keyFingerprint));
    query.addBindValue(token);
    if (!Commit([&] { return Run(query); }))
        return 0;
    const qint64 id = query.lastInsertId().toLongLong();
    auto active = std::make_shared<ActiveRun>();
    active->lock = std::move(lock);
    m_active.insert(id, active);
    return id;
}

bool HistoryStore::ContinueRun(qint64 runId)
{
    if (!m_open || m_active.contains(runId))
        return false;
    MarkInterruptedRuns();
    QString token;
    std::unique_ptr<FileLock> lock = TakeOwnerLock(token);
    if (!lock)
        return false;
    QSqlQuery update;
    if (!Prepare(update, QStringLiteral("UPDATE runs SET state = 'running', owner = ?, ended = "
                                        "NULL, message = NULL, next_line = NULL, next_number = "
                                        "NULL WHERE id = ? AND state != 'running'")))
        return false;
    update.addBindValue(token);
    update.addBindValue(runId);
    if (!Run(update) || update.numRowsAffected() != 1)
        return false;

    QSqlQuery last;
    if (!Prepare(last, QStringLiteral("SELECT COALESCE(MAX(position) + 1, 0) FROM rows WHERE "
                                      "run = ?")))
        return false;
    last.addBindValue(runId);
    if (!Run(last))
        return false;
    auto active = std::make_shared<ActiveRun>();
    active->lock = std::move(lock);
    active->nextPosition = last.next() ? last.value(0).toLongLong() : 0;
    m_active.insert(runId, active);
    return true;
}

void HistoryStore::RecordKeywordStarting(qint64 runId, qsizetype lineIndex, int32_t runningNumber)
{
    const auto active = m_active.value(runId);
    if (!m_open || !active)
        return;
    // A continued run starts its line again: what its search kept (the response, and through
    // it the rows kept already) stays, or a later resume would send the search again and fetch
    // those rows twice.
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("INSERT OR IGNORE INTO searches (run, line, "
                                       "number_before, started) VALUES (?, ?, ?, ?)")))
        return;
    query.addBindValue(runId);
    query.addBindValue(qint64(lineIndex));
    query.addBindValue(runningNumber);
    query.addBindValue(NowText());
    if (Commit([&] { return Run(query); }))
        active->lastLine = lineIndex;
}

void HistoryStore::RecordRequest(qint64 runId, RequestKind kind, const QString& subject, int status,
                                 const QByteArray& body, qint64 elapsedMs,
                                 const QString& keyFingerprint)
{
    const auto active = m_active.value(runId);
    if (!m_open || !active)
        return;
    // A search's request and its response are kept together.
    const bool keepSearch = kind == RequestKind::Search && active->lastLine >= 0;
    Commit([&] {
        if (keepSearch && !Run(QStringLiteral("BEGIN")))
            return false;
        QSqlQuery& insert = *m_insertRequest;
        insert.bindValue(0, runId);
        insert.bindValue(1, TimeText(QDateTime::currentDateTimeUtc().addMSecs(-elapsedMs)));
        insert.bindValue(2, KindName(kind));
        insert.bindValue(3, TextValue(subject));
        insert.bindValue(4, status);
        insert.bindValue(5, elapsedMs);
        insert.bindValue(6, TextValue(keyFingerprint));
        insert.bindValue(7, FailureReason(status, body));
        if (!Run(insert))
            return false;
        if (!keepSearch)
            return true;
        QSqlQuery update;
        if (!Prepare(update, QStringLiteral("UPDATE searches SET status = ?, body = ? WHERE "
                                            "run = ? AND line = ?")))
            return false;
        update.addBindValue(status);
        update.addBindValue(status == 200 ? QVariant(body)
                                          : QVariant(QMetaType(QMetaType::QByteArray)));
        update.addBindValue(runId);
        update.addBindValue(qint64(active->lastLine));
        return Run(update) && Run(QStringLiteral("COMMIT"));
    });
}

void HistoryStore::RecordRow(qint64 runId, const TYouTubeItem& record)
{
    const auto active = m_active.value(runId);
    if (!m_open || !active)
        return;
    QSqlQuery& insert = *m_insertRow;
    insert.bindValue(0, runId);
    insert.bindValue(1, active->nextPosition);
    insert.bindValue(2, NowText());
    for (int i = 0; i < StoredFieldCount; ++i) {
        const QVariant value = StoredFieldValue(record, i);
        insert.bindValue(3 + i, value.typeId() == QMetaType::QString ? TextValue(value.toString())
                                                                     : value);
    }
    if (Commit([&] { return Run(insert); }))
        ++active->nextPosition;
}

void HistoryStore::FinishRun(qint64 runId, RunState end, const QString& message, qsizetype nextLine,
                             int32_t nextRunningNumber)
{
    const auto active = m_active.value(runId);
    if (!m_open || !active)
        return;
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("UPDATE runs SET state = ?, message = ?, ended = ?, "
                                       "next_line = ?, next_number = ?, owner = NULL WHERE id = "
                                       "?")))
        return;
    query.addBindValue(StateName(end));
    query.addBindValue(message.isEmpty() ? QVariant() : QVariant(message));
    query.addBindValue(NowText());
    query.addBindValue(qint64(nextLine));
    query.addBindValue(nextRunningNumber);
    query.addBindValue(runId);
    Commit([&] { return Run(query); }, true);
    m_active.remove(runId);
}

QList<RunSummary> HistoryStore::ReadRuns(const QString& where, const QVariant& value)
{
    QList<RunSummary> runs;
    MarkInterruptedRuns();
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("SELECT r.id, r.started, r.ended, r.source, "
                                       "r.keyword_lines, r.state, r.message, (SELECT COUNT(*) "
                                       "FROM rows w WHERE w.run = r.id) FROM runs r %1 ORDER BY "
                                       "r.id DESC")
                            .arg(where)))
        return runs;
    if (value.isValid())
        query.addBindValue(value);
    if (!Run(query))
        return runs;
    while (query.next()) {
        RunSummary run;
        run.id = query.value(0).toLongLong();
        run.startedUtc = TimeOfText(query.value(1));
        run.endedUtc = TimeOfText(query.value(2));
        run.source = query.value(3).toString() == QLatin1String("cli") ? RunSource::CommandLine
                                                                       : RunSource::Window;
        run.keywordLines = LinesOfText(query.value(4).toString());
        run.state = StateOfName(query.value(5).toString()).value_or(RunState::Interrupted);
        run.message = query.value(6).toString();
        run.rowCount = query.value(7).toLongLong();
        runs.append(run);
    }
    return runs;
}

QList<RunSummary> HistoryStore::ListRuns()
{
    return ReadRuns(QString(), QVariant());
}

std::optional<RunSummary> HistoryStore::FindRun(qint64 runId)
{
    const QList<RunSummary> runs = ReadRuns(QStringLiteral("WHERE r.id = ?"), runId);
    if (runs.isEmpty())
        return std::nullopt;
    return runs.first();
}

std::optional<qint64> HistoryStore::LastRunId()
{
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("SELECT MAX(id) FROM runs")) || !Run(query) ||
        !query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<LoadedRun> HistoryStore::LoadRun(qint64 runId)
{
    QSqlQuery run;
    if (!Prepare(run, QStringLiteral("SELECT keyword_lines FROM runs WHERE id = ?")))
        return std::nullopt;
    run.addBindValue(runId);
    if (!Run(run) || !run.next())
        return std::nullopt;
    LoadedRun loaded;
    loaded.keywordLines = LinesOfText(run.value(0).toString());

    QSqlQuery rows;
    if (!Prepare(rows, QStringLiteral("SELECT %1 FROM rows WHERE run = ? ORDER BY position")
                           .arg(FieldColumns())))
        return std::nullopt;
    rows.addBindValue(runId);
    if (!Run(rows))
        return std::nullopt;
    while (rows.next()) {
        TYouTubeItem& record = loaded.rows.emplace_back();
        for (int i = 0; i < StoredFieldCount; ++i)
            SetStoredFieldValue(record, i, rows.value(i));
    }
    if (!m_open)
        return std::nullopt;
    return loaded;
}

QDate HistoryStore::FetchDay(qint64 runId)
{
    // Times are kept as UTC ISO 8601 text of one length, so the largest text is the latest.
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("SELECT COALESCE((SELECT MAX(arrived) FROM rows WHERE run "
                                       "= r.id), r.started) FROM runs r WHERE r.id = ?")))
        return {};
    query.addBindValue(runId);
    if (!Run(query) || !query.next())
        return {};
    return TimeOfText(query.value(0)).toLocalTime().date();
}

DeleteResult HistoryStore::DeleteRun(qint64 runId)
{
    const std::optional<RunSummary> run = FindRun(runId);
    if (!m_open)
        return DeleteResult::Failed;
    if (!run)
        return DeleteResult::NotFound;
    if (run->state == RunState::Running)
        return DeleteResult::Running;
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("DELETE FROM runs WHERE id = ? AND state != 'running'")))
        return DeleteResult::Failed;
    query.addBindValue(runId);
    if (!Run(query))
        return DeleteResult::Failed;
    return query.numRowsAffected() == 1 ? DeleteResult::Deleted : DeleteResult::Running;
}

qint64 HistoryStore::PruneOlderThan(int days)
{
    if (!m_open)
        return -1;
    const QString cutoff = TimeText(QDateTime::currentDateTimeUtc().addDays(-days));
    // Written so that SQLite walks the time index, not every row.
    const QString notRunning = QStringLiteral("run NOT IN (SELECT id FROM runs WHERE state = "
                                              "'running')");
    if (!Run(QStringLiteral("BEGIN IMMEDIATE")))
        return -1;
    QSqlQuery runs;
    if (!Prepare(runs, QStringLiteral("DELETE FROM runs WHERE started < ? AND state != "
                                      "'running'")))
        return -1;
    runs.addBindValue(cutoff);
    if (!Run(runs))
        return -1;
    const qint64 deleted = runs.numRowsAffected();
    for (const QString& statement : {
             QStringLiteral("DELETE FROM rows WHERE arrived < ? AND %1").arg(notRunning),
             QStringLiteral("DELETE FROM requests WHERE sent < ? AND %1").arg(notRunning),
         }) {
        QSqlQuery query;
        if (!Prepare(query, statement))
            return -1;
        query.addBindValue(cutoff);
        if (!Run(query))
            return -1;
    }
    if (!Run(QStringLiteral("COMMIT")))
        return -1;
    return deleted;
}

std::optional<ResumePoint> HistoryStore::ResumePointOf(qint64 runId)
{
    const std::optional<RunSummary> run = FindRun(runId);
    if (!run)
        return std::nullopt;

    ResumePoint point;
    QSqlQuery next;
    if (!Prepare(next, QStringLiteral("SELECT next_line, next_number FROM runs WHERE id = ?")))
        return std::nullopt;
    next.addBindValue(runId);
    if (!Run(next) || !next.next())
        return std::nullopt;
    if (!next.value(0).isNull()) {
        // A run that ended told where a continuation starts.
        point.lineIndex = next.value(0).toLongLong();
        point.runningNumber = next.value(1).toInt();
    } else {
        // Cut off: the last line started is not known to be handled to its end.
        QSqlQuery last;
        if (!Prepare(last, QStringLiteral("SELECT line, number_before FROM searches WHERE run = "
                                          "? ORDER BY line DESC LIMIT 1")))
            return std::nullopt;
        last.addBindValue(runId);
        if (!Run(last))
            return std::nullopt;
        if (last.next()) {
            point.lineIndex = last.value(0).toLongLong();
            point.runningNumber = last.value(1).toInt();
        }
    }

    QSqlQuery search;
    if (!Prepare(search, QStringLiteral("SELECT number_before, status, body FROM searches WHERE "
                                        "run = ? AND line = ?")))
        return std::nullopt;
    search.addBindValue(runId);
    search.addBindValue(qint64(point.lineIndex));
    if (!Run(search))
        return std::nullopt;
    if (search.next()) {
        point.runningNumber = search.value(0).toInt();
        if (search.value(1).toInt() == 200 && !search.value(2).isNull())
            point.searchBody = search.value(2).toByteArray();
    }
    search.finish();

    if (point.searchBody) {
        // Rows of later lines do not exist yet, so every row numbered after the line's start
        // is one of its own.
        QSqlQuery ranks;
        if (!Prepare(ranks, QStringLiteral("SELECT \"rank\" FROM rows WHERE run = ? AND \"rank\" "
                                           "> ?")))
            return std::nullopt;
        ranks.addBindValue(runId);
        ranks.addBindValue(point.runningNumber);
        if (!Run(ranks))
            return std::nullopt;
        while (ranks.next())
            point.storedRanks.insert(ranks.value(0).toInt());
    }
    return point;
}

std::optional<RequestCounts> HistoryStore::ReadRequestCounts(const QString& fileName,
                                                             const QString& keyFingerprint,
                                                             const QDateTime& sinceUtc)
{
    // SQLite would make a missing file. A link or a special file is no history, as for the
    // store.
    const QFileInfo info(fileName);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    const QString connection =
        QStringLiteral("counts-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<RequestCounts> counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.prepare(QStringLiteral("SELECT kind, COUNT(*) FROM requests WHERE "
                                             "key_fingerprint = ? AND sent >= ? GROUP BY kind"))) {
                query.addBindValue(keyFingerprint);
                query.addBindValue(TimeText(sinceUtc));
                if (query.exec()) {
                    counts.emplace();
                    while (query.next()) {
                        if (query.value(0).toString() == QLatin1String("search"))
                            counts->searches = query.value(1).toLongLong();
                        else
                            counts->details = query.value(1).toLongLong();
                    }
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return counts;
}

RequestCounts HistoryStore::CountRequestsSince(const QString& keyFingerprint,
                                               const QDateTime& sinceUtc)
{
    RequestCounts counts;
    QSqlQuery query;
    if (!Prepare(query, QStringLiteral("SELECT kind, COUNT(*) FROM requests WHERE "
                                       "key_fingerprint = ? AND sent >= ? GROUP BY kind")))
        return counts;
    query.addBindValue(keyFingerprint);
    query.addBindValue(TimeText(sinceUtc));
    if (!Run(query))
        return counts;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("search"))
            counts.searches = query.value(1).toLongLong();
        else
            counts.details = query.value(1).toLongLong();
    }
    return counts;
}
