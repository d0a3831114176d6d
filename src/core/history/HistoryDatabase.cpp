#include "core/history/HistoryDatabase.h"

#include "core/files/ProjectFile.h"
#include "core/history/HistoryColumns.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <atomic>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Raised when the layout of the tables changes; an older program leaves a newer file alone, a
// newer one brings an older file up to date (UpgradeStatements).
// 1: the first layout. 2: rows gain what they carry beside the record. 3: runs gain their search
// options, and the channels' sizes their channels requests gave are kept. 4: rows gain the moment
// their video was published. 5: runs gain the deeper search options, and a search's further
// pages are kept.
constexpr int SchemaVersion = 5;

// The columns of a run's search options; NULL (for runs kept before them) reads as the default.
const QStringList OptionsColumnDefinitions = {
    QStringLiteral("region TEXT"),
    QStringLiteral("language TEXT"),
    QStringLiteral("details TEXT"),
    QStringLiteral("channel_sizes INTEGER"),
};

// Added in version 5.
const QStringList DeeperOptionsColumnDefinitions = {
    QStringLiteral("results INTEGER"),      QStringLiteral("uploaded_after TEXT"),
    QStringLiteral("uploaded_before TEXT"), QStringLiteral("length TEXT"),
    QStringLiteral("result_order TEXT"),
};

// A search's pages after its first (which the searches table keeps), one per page asked; body
// only for status 200.
const QString SearchPagesTable =
    QStringLiteral("CREATE TABLE search_pages (\n"
                   "    run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,\n"
                   "    line INTEGER NOT NULL,\n"
                   "    page INTEGER NOT NULL,\n"
                   "    started TEXT NOT NULL,\n"
                   "    status INTEGER,\n"
                   "    body BLOB,\n"
                   "    PRIMARY KEY (run, line, page))");

// One per channel a run's channels requests answered for; a later answer replaces the earlier.
// subscribers is NULL where the channel hides its count.
const QString ChannelsTable =
    QStringLiteral("CREATE TABLE channels (\n"
                   "    run INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE,\n"
                   "    channel_id TEXT NOT NULL,\n"
                   "    subscribers INTEGER,\n"
                   "    arrived TEXT NOT NULL,\n"
                   "    PRIMARY KEY (run, channel_id))");

// SQLite's primary result codes that the database tells apart.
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

// A run's rows of one keyword in their order, for tracking: without it a keyword's trend reads
// every row of every run that searched it. An index changes no table, so it takes no version of
// its own: files of any version get it when they are opened, and programs that do not know it
// leave it be.
QString KeywordIndexStatement()
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS rows_keyword ON rows (run, keyword, "
                          "position)");
}

QStringList SchemaStatements()
{
    QStringList fields;
    for (int i = 0; i < StoredFieldCount; ++i)
        fields.append(QStringLiteral("    \"%1\" %2 NOT NULL")
                          .arg(QLatin1String(StoredFieldName(i)), StoredFieldIsInteger(i)
                                                                      ? QLatin1String("INTEGER")
                                                                      : QLatin1String("TEXT")));
    for (const QString& extra : ExtrasColumnDefinitions())
        fields.append(QStringLiteral("    ") + extra);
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
                       "    owner TEXT,\n    ") +
            (OptionsColumnDefinitions + DeeperOptionsColumnDefinitions)
                .join(QLatin1String(",\n    ")) +
            QStringLiteral(")"),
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
        ChannelsTable,
        SearchPagesTable,
        KeywordIndexStatement(),
        QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion),
    };
}

// Brings the tables of a file of the given older version to this one's layout.
QStringList UpgradeStatements(int version)
{
    QStringList statements;
    // Rows kept before have none: the new columns stay NULL for them.
    for (const QString& extra : ExtrasColumnDefinitions(version))
        statements.append(QStringLiteral("ALTER TABLE rows ADD COLUMN ") + extra);
    if (version < 3) {
        // Runs kept before were made with the default options.
        for (const QString& column : OptionsColumnDefinitions)
            statements.append(QStringLiteral("ALTER TABLE runs ADD COLUMN ") + column);
        statements.append(ChannelsTable);
    }
    if (version < 5) {
        // Runs kept before were made with the defaults: NULL reads as those.
        for (const QString& column : DeeperOptionsColumnDefinitions)
            statements.append(QStringLiteral("ALTER TABLE runs ADD COLUMN ") + column);
        statements.append(SearchPagesTable);
    }
    statements.append(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    return statements;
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

QString NewerVersionDetail(const QString& fileName)
{
    return QStringLiteral("\"%1\" was made by a newer version of Korvelo").arg(fileName);
}

QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("korvelo-history-%1").arg(++counter);
}

} // namespace

QString TakeHistoryWarning()
{
    QMutexLocker locker(&warningMutex);
    if (warningGiven || pendingWarning.isEmpty())
        return {};
    warningGiven = true;
    return std::exchange(pendingWarning, QString());
}

HistoryDatabase::HistoryDatabase(const QString& fileName)
    : m_fileName(fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath()),
      m_connectionName(NewConnectionName())
{
}

HistoryDatabase::~HistoryDatabase()
{
    Close();
}

bool HistoryDatabase::Open()
{
    m_putAside = false;
    return OpenFile() && PrepareSchema();
}

bool HistoryDatabase::OpenFile()
{
    if (m_fileName.isEmpty())
        return SwitchOff(QStringLiteral("there is no per-user data folder"));
    QFileInfo info(m_fileName);
    if (!QDir().mkpath(info.absolutePath()))
        return SwitchOff(
            QStringLiteral("the folder \"%1\" cannot be created").arg(info.absolutePath()));
    if (!info.exists() && !info.isSymLink()) {
        // SQLite gives its side files (-wal, -shm) the mode of the main file. A new-only open
        // never follows a link.
        QFile file(m_fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            // Another program starting at the same moment may have made it: open that one.
            info.refresh();
            if (!info.exists() && !info.isSymLink())
                return SwitchOff(QStringLiteral("\"%1\" cannot be created (%2)")
                                     .arg(m_fileName, file.errorString()));
        }
    }
    // Modes are only ever set on a regular file of the store's own: a link (even to a regular
    // file), a folder or a device stays exactly as it is, and the history is off.
    info.refresh();
    if (info.isSymLink() || !info.isFile())
        return SwitchOff(QStringLiteral("\"%1\" is not a regular file").arg(m_fileName));
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther))
        MakePrivate(m_fileName);

    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    if (!m_db.isValid())
        return SwitchOff(QStringLiteral("Qt's SQLite driver is not installed"));
    m_db.setDatabaseName(m_fileName);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!m_db.open())
        return SwitchOff(QStringLiteral("\"%1\" cannot be opened (%2)")
                             .arg(m_fileName, ReasonOf(m_db.lastError())));
    m_open = true;
    return true;
}

int HistoryDatabase::UserVersion()
{
    QSqlQuery query;
    if (!Execute(query, QStringLiteral("PRAGMA user_version")))
        return -1;
    return query.next() ? query.value(0).toInt() : 0;
}

bool HistoryDatabase::UseWriteAheadLog()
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

bool HistoryDatabase::PrepareSchema()
{
    // The first read tells a file that is not a database, or a damaged one.
    int version = UserVersion();
    if (version < 0)
        return false;
    // Before any setting that writes: a newer program's file stays exactly as it is.
    if (version > SchemaVersion)
        return SwitchOff(NewerVersionDetail(m_fileName));

    // WAL lets the window and korvelo-cli read and write at the same time. Every commit
    // survives a kill of the program; a power cut, only once the disk has it (see SetDurable).
    // A larger page cache than SQLite's 2 MB default: a keyword's trend reads a few hundred runs.
    if (!UseWriteAheadLog() || !SetDurable(false) ||
        !Run(QStringLiteral("PRAGMA foreign_keys = ON")) ||
        !Run(QStringLiteral("PRAGMA cache_size = -16384")))
        return false;

    if (version < SchemaVersion) {
        if (!Run(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        // Another program may have made the tables while this one waited.
        version = UserVersion();
        if (version < 0)
            return false;
        if (version > SchemaVersion)
            return Run(QStringLiteral("ROLLBACK")) && SwitchOff(NewerVersionDetail(m_fileName));
        if (version < SchemaVersion) {
            const QStringList statements =
                version == 0 ? SchemaStatements() : UpgradeStatements(version);
            for (const QString& statement : statements) {
                if (!Run(statement))
                    return false;
            }
        }
        if (!Run(QStringLiteral("COMMIT")))
            return false;
    }
    return Run(KeywordIndexStatement());
}

void HistoryDatabase::Close()
{
    if (m_closing)
        m_closing();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_open = false;
}

bool HistoryDatabase::SwitchOff(const QString& detail)
{
    return FailWith(OffWarning(detail));
}

bool HistoryDatabase::FailWith(const QString& problem)
{
    if (m_problem.isEmpty()) {
        m_problem = problem;
        KeepWarning(problem);
    }
    Close();
    return false;
}

bool HistoryDatabase::Fail(const QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    const int code = SqliteCode(error);
    if (code == SqliteCorrupt || code == SqliteNotADatabase)
        return PutAside();
    return SwitchOff(QStringLiteral("\"%1\" cannot be used (%2)").arg(m_fileName, ReasonOf(error)));
}

bool HistoryDatabase::PutAside()
{
    Close();
    const QString aside = m_fileName + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(m_fileName, aside))
        return SwitchOff(
            QStringLiteral("\"%1\" is damaged and cannot be moved aside").arg(m_fileName));
    // The write-ahead log belongs to the damaged file: a new file must not replay it.
    QFile::rename(m_fileName + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(m_fileName + QStringLiteral("-shm"));
    FailWith(QStringLiteral("The research history file \"%1\" was damaged. It was moved to \"%2\" "
                            "and a new one is started.")
                 .arg(m_fileName, aside));
    m_putAside = true;
    return false;
}

bool HistoryDatabase::Run(const QString& statement)
{
    if (!m_open)
        return false;
    QSqlQuery query(m_db);
    return query.exec(statement) || Fail(query);
}

bool HistoryDatabase::Prepare(QSqlQuery& query, const QString& statement)
{
    if (!m_open)
        return false;
    query = QSqlQuery(m_db);
    query.setForwardOnly(true);
    return query.prepare(statement) || Fail(query);
}

bool HistoryDatabase::Execute(QSqlQuery& query, const QVariantList& values)
{
    if (!m_open)
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    return query.exec() || Fail(query);
}

bool HistoryDatabase::Execute(QSqlQuery& query, const QString& statement,
                              const QVariantList& values)
{
    return Prepare(query, statement) && Execute(query, values);
}

bool HistoryDatabase::SetDurable(bool durable)
{
    return Run(durable ? QStringLiteral("PRAGMA synchronous = FULL")
                       : QStringLiteral("PRAGMA synchronous = NORMAL"));
}
