/*
 * Checks HistoryStore, which keeps search runs in an SQLite file: BeginRun opens a run, keyword
 * starts, requests, rows and channel sizes are recorded as they happen, and FinishRun ends it,
 * after which runs are listed, loaded, resumed, deleted and pruned. RawConnection opens the same
 * file as another program would, both to see what has been committed and to rewrite the file into
 * older layouts, damaged states or locks. Each slot starts from an empty temporary folder that
 * init prepares, and the layout number a current store leaves is 5. QtTest runs the slots in
 * declared order, and the last slot depends on a process-wide warning that earlier slots leave
 * behind.
 */
#include "ApiResponses.h"
#include "core/VideoRecord.h"
#include "core/files/ProjectFile.h"
#include "core/history/HistoryStore.h"
#include "core/table/ResultsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Passed wherever the store wants a key fingerprint; the counting tests set a second, different
// value beside it, so only the difference between the two matters.
const QString Fingerprint = QStringLiteral("0123456789abcdef");

// A record whose every stored field is set, with texts that a file would have to clean.
std::unique_ptr<VideoRecord> FullRecord(int rank, const QString& keyword)
{
    // Integers are rank*100+i, negated on odd fields, so each field of each record differs: rank
    // 2, field 3 stores -203. Texts carry padding, CR LF, a tab, a control character, an accented
    // letter and an emoji, plus the field's name and the rank, and the tests expect all of it back
    // unchanged.
    auto record = std::make_unique<VideoRecord>();
    for (int i = 0; i < StoredFieldCount; ++i) {
        if (StoredFieldIsInteger(i))
            SetStoredFieldValue(*record, i, qint64(rank * 100 + i) * (i % 2 ? -1 : 1));
        else
            SetStoredFieldValue(*record, i,
                                QStringLiteral(" %1 field %2\r\nline\ttab \x01 \u00e9\U0001F600 ")
                                    .arg(StoredFieldName(i))
                                    .arg(rank));
    }
    // These are set after the loop, so they hold the values passed in even where the loop also
    // wrote them as stored fields.
    record->keyword = keyword;
    record->rank = rank;
    return record;
}

// Lists the stored fields in StoredFieldValue order, so comparing two lists compares every stored
// field of two records at once.
QList<QVariant> Values(const VideoRecord& record)
{
    QList<QVariant> values;
    for (int i = 0; i < StoredFieldCount; ++i)
        values.append(StoredFieldValue(record, i));
    return values;
}

// An unreadable file gives an empty array.
QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A connection of the test's own to the store's file, for looking at it as another program
// would.
class RawConnection
{
public:
    // The counter gives each instance its own connection name, since QSqlDatabase names are global
    // to the process; the busy timeout lets its statements wait up to five seconds for the store's
    // locks instead of failing at once.
    explicit RawConnection(const QString& fileName)
        : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    // Closing and then removing the name leaves nothing registered, so later instances start from
    // a fresh name.
    ~RawConnection()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // A failed statement is only logged with the driver's message; the caller still gets the
    // query, whose next() is then false.
    QSqlQuery Query(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.exec(statement))
            qWarning() << statement << query.lastError().text();
        return query;
    }
    // First column of the first row, or an invalid QVariant when there is no row or the statement
    // failed.
    QVariant Value(const QString& statement)
    {
        QSqlQuery query = Query(statement);
        return query.next() ? query.value(0) : QVariant();
    }

private:
    // Shared by every instance through the inline static, and it only grows, so names are not
    // reused within the process.
    static inline int s_count = 0;
    QString m_name;
};

// Takes a file back to the fourth layout: no deeper search options, no further pages.
void DropFourthLayoutAdditions(RawConnection& raw)
{
    for (const char* column :
         {"results", "uploaded_after", "uploaded_before", "length", "result_order"})
        raw.Query(QStringLiteral("ALTER TABLE runs DROP COLUMN %1").arg(QLatin1String(column)));
    // search_pages holds the bodies of later pages; the fourth-layout test checks that the table
    // exists again after reopening and is emptied by DeleteRun.
    raw.Query(QStringLiteral("DROP TABLE search_pages"));
}

} // namespace

// Each slot works on history.sqlite in one temporary folder, and a few slots add other names
// beside it.
class HistoryStoreTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString FileName() const { return m_dir.filePath(QStringLiteral("history.sqlite")); }

private Q_SLOTS:
    // QtTest calls this before each slot; removing and remaking the folder means no history file,
    // write-ahead log, lock folder or corrupt copy from the previous slot carries over.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // The names come from main; on non-Windows systems the expected path is the XDG_DATA_HOME
    // value joined to the organisation and application folders, so the test expects that variable
    // to be set in its environment.
    void defaultFileFollowsDataFolder()
    {
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Pelmont"));
#ifdef Q_OS_WIN
        // The user's roaming application data folder.
        QVERIFY2(HistoryStore::DefaultFileName().endsWith(
                     QStringLiteral("/AppData/Roaming/Pelmont/Korvelo/history.sqlite")),
                 qPrintable(HistoryStore::DefaultFileName()));
#else
        QCOMPARE(HistoryStore::DefaultFileName(),
                 qEnvironmentVariable("XDG_DATA_HOME") +
                     QStringLiteral("/Pelmont/Korvelo/history.sqlite"));
#endif
    }

    // A new file must be readable and writable by its owner alone, run in write-ahead logging mode
    // and carry layout number 5.
    void newFileIsPrivateAndWriteAhead()
    {
        HistoryStore store(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
#ifndef Q_OS_WIN
        // Windows keeps it private through the profile folder's access list, not mode bits.
        QCOMPARE(QFile::permissions(FileName()) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
#endif
        RawConnection raw(FileName());
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA user_version")).toInt(), 5);
    }

    // The fingerprint is 16 lowercase hex digits for a fixed input. The store is closed at the end
    // of the block before the bytes are read, and the -wal log is read too, since recent writes
    // can still sit there; neither the key itself nor its hex form may appear, only the
    // fingerprint.
    void fingerprintIsShortHashNeverTheKey()
    {
        QCOMPARE(KeyFingerprint(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea"));
        const QString key = QStringLiteral("AIlwEaWjbGjcvtgCzpFoTjzQsip9276144444");
        {
            HistoryStore store(FileName());
            const qint64 run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("cats")},
                                              KeyFingerprint(key));
            store.RecordKeywordStarting(run, 0, 0);
            store.RecordRequest(run, RequestKind::Search, QStringLiteral("cats"), 200, "{}", 5,
                                KeyFingerprint(key));
            store.FinishRun(run, RunState::Completed, QString(), 1, 0);
        }
        QByteArray bytes;
        // A missing -wal file is skipped: it opens with an error and adds nothing.
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(FileName() + suffix);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        QVERIFY(bytes.contains(KeyFingerprint(key).toLatin1()));
        QVERIFY(!bytes.contains(key.toLatin1()));
        QVERIFY(!bytes.contains(key.toUtf8().toHex()));
    }

    void runIsKeptAsItHappensAndLoadsExactly()
    {
        // The lines include padding, an empty line and a tab-only line: keywordLines must come
        // back verbatim, while Keywords() keeps only the trimmed non-blank ones.
        const QStringList lines = {QStringLiteral("  cats "), QString(), QStringLiteral("dogs"),
                                   QStringLiteral("\t")};
        HistoryStore store(FileName());
        const qint64 run = store.BeginRun(RunSource::Window, lines, Fingerprint);
        QVERIFY(run > 0);

        // Kept so the loaded rows can be compared field by field with what was recorded.
        std::vector<std::unique_ptr<VideoRecord>> appended;
        store.RecordKeywordStarting(run, 0, 0);
        store.RecordRequest(run, RequestKind::Search, QStringLiteral("cats"), 200, "{\"items\":[]}",
                            120, Fingerprint);
        for (int rank = 1; rank <= 3; ++rank) {
            // The second record is new: empty texts, zero numbers.
            appended.push_back(rank == 2 ? std::make_unique<VideoRecord>()
                                         : FullRecord(rank, QStringLiteral("cats")));
            // For the second, empty record, the details request's subject is its empty id.
            store.RecordRequest(run, RequestKind::Details, appended.back()->id, 200, "{}", 80,
                                Fingerprint);
            store.RecordRow(run, *appended.back());
        }

        // Another program sees every row at once, while the run still goes on.
        RawConnection raw(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        // Four requests: the search and three details. The search's body is kept verbatim in
        // searches.
        QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM rows")).toInt(), 3);
        QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM requests")).toInt(), 4);
        QCOMPARE(raw.Value(QStringLiteral("SELECT body FROM searches")).toByteArray(),
                 QByteArray("{\"items\":[]}"));

        // Before FinishRun the summary must show the run as still going on.
        std::optional<RunSummary> summary = store.FindRun(run);
        QVERIFY(summary);
        QCOMPARE(summary->state, RunState::Running);
        store.FinishRun(run, RunState::Failed, QStringLiteral("Something was missing"), 2, 3);

        const QList<RunSummary> runs = store.ListRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].id, run);
        QCOMPARE(runs[0].source, RunSource::Window);
        QCOMPARE(runs[0].keywordLines, lines);
        QCOMPARE(runs[0].Keywords(), QStringList({QStringLiteral("cats"), QStringLiteral("dogs")}));
        // rowCount is 3, the number of rows recorded.
        QCOMPARE(runs[0].rowCount, 3);
        QCOMPARE(runs[0].state, RunState::Failed);
        QCOMPARE(runs[0].message, QStringLiteral("Something was missing"));
        // The end time is set by FinishRun, at or after the start, and the start is within a
        // minute of now in UTC, so times are kept in UTC rather than shifted to local time.
        QVERIFY(runs[0].startedUtc.isValid() && runs[0].endedUtc >= runs[0].startedUtc);
        QVERIFY(qAbs(runs[0].startedUtc.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        QStringList loadedLines;
        ResultsModel model;
        {
            // The loaded run exists only inside this block; the checks after it read the model and
            // the copied lines.
            const std::optional<LoadedRun> loaded = store.LoadRun(run);
            QVERIFY(loaded);
            loadedLines = loaded->keywordLines;
            model.AddResultRows(loaded->rows);
        }
        QCOMPARE(loadedLines, lines);
        QCOMPARE(model.RowCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Values(*model.Row(i).record), Values(*appended[size_t(i)]));
    }

    // With gathering on, writes are held until CommitPending, a read through the store, FinishRun
    // or the store's destruction; the raw connection counts five tables to see what was committed.
    void gatheredChangesAreCommittedTogether()
    {
        auto store = std::make_unique<HistoryStore>(FileName());
        RawConnection raw(FileName());
        const auto count = [&raw](const QString& from) {
            return raw.Value(QStringLiteral("SELECT COUNT(*) FROM ") + from).toInt();
        };
        const auto counts = [&] {
            return QList<int>{count(QStringLiteral("runs")), count(QStringLiteral("searches")),
                              count(QStringLiteral("requests")), count(QStringLiteral("rows")),
                              count(QStringLiteral("channels"))};
        };
        // Set before BeginRun, so the run itself is gathered too.
        store->SetGathering(true);
        const qint64 run = store->BeginRun(
            RunSource::CommandLine, {QStringLiteral("cats"), QStringLiteral("dogs")}, Fingerprint);
        QVERIFY(run > 0);
        store->RecordKeywordStarting(run, 0, 0);
        store->RecordRequest(run, RequestKind::Search, QStringLiteral("cats"), 200,
                             "{\"items\":[]}", 10, Fingerprint);
        store->RecordRow(run, *FullRecord(1, QStringLiteral("cats")));
        store->RecordChannelSizes(run, {{QStringLiteral("UC1"), 1500}});

        // Another program sees none of it, not even the run, until the commit.
        QCOMPARE(counts(), QList<int>({0, 0, 0, 0, 0}));
        // One commit writes the run, the search, the request, the row and the channel size
        // together.
        store->CommitPending();
        QCOMPARE(counts(), QList<int>({1, 1, 1, 1, 1}));
        QCOMPARE(raw.Value(QStringLiteral("SELECT body FROM searches")).toByteArray(),
                 QByteArray("{\"items\":[]}"));

        // Reading through the store sees what it gathered: it commits it first.
        store->RecordRow(run, *FullRecord(2, QStringLiteral("cats")));
        // LoadRun sees both rows, and the raw count agrees, so loading committed the gathered row
        // before it read.
        QCOMPARE(store->LoadRun(run)->rows.size(), size_t(2));
        QCOMPARE(count(QStringLiteral("rows")), 2);

        // The run's end commits what came before it, and waits for nothing else.
        store->RecordKeywordStarting(run, 1, 2);
        store->RecordRow(run, *FullRecord(3, QStringLiteral("dogs")));
        store->FinishRun(run, RunState::Completed, QString(), 2, 3);
        // Traced: runs 1; searches 2, since the second keyword's start alone adds a searches row
        // with no request; requests 1; rows 3; channels 1.
        QCOMPARE(counts(), QList<int>({1, 2, 1, 3, 1}));
        QCOMPARE(raw.Value(QStringLiteral("SELECT state FROM runs")).toString(),
                 QStringLiteral("completed"));

        // A store that goes commits what it gathered.
        const qint64 left =
            store->BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
        store->RecordRow(left, *FullRecord(1, QStringLiteral("a")));
        // The new run and its row are still gathered, so the raw count stays at 3.
        QCOMPARE(count(QStringLiteral("rows")), 3);
        store.reset();
        // Destroying the store committed the second run and its row: runs 2, rows 4.
        QCOMPARE(counts(), QList<int>({2, 2, 1, 4, 1}));
    }

    // Three finished runs, each prepended, so ids ends up newest first, the order ListRuns must
    // give.
    void runsListNewestFirst()
    {
        HistoryStore store(FileName());
        QList<qint64> ids;
        for (int i = 0; i < 3; ++i) {
            ids.prepend(store.BeginRun(RunSource::CommandLine, {QString::number(i)}, Fingerprint));
            store.FinishRun(ids.first(), RunState::Completed, QString(), 1, 0);
        }
        QList<qint64> listed;
        for (const RunSummary& run : store.ListRuns())
            listed.append(run.id);
        QCOMPARE(listed, ids);
        // LastRunId is the newest run, the first in the list.
        QCOMPARE(store.LastRunId(), std::optional<qint64>(ids.first()));
    }

    // The watcher is a second store in the same process, opened before the store that runs, so it
    // has to see the run's state change without having started it.
    void runWhoseProgramIsGoneIsInterrupted()
    {
        qint64 run = 0;
        HistoryStore watcher(FileName());
        {
            HistoryStore store(FileName());
            run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
            store.RecordRow(run, *FullRecord(1, QStringLiteral("a")));
            // Another store of the same program sees it going on.
            QCOMPARE(watcher.FindRun(run)->state, RunState::Running);
            // A third store, made and gone within this line, lists the run as Running too.
            QCOMPARE(HistoryStore(FileName()).ListRuns().first().state, RunState::Running);
        }
        const std::optional<RunSummary> summary = watcher.FindRun(run);
        // Once the running store is gone without FinishRun, the run reads as Interrupted, keeps
        // its one row, has no end time, and leaves no file in the lock folder beside the history.
        QCOMPARE(summary->state, RunState::Interrupted);
        QCOMPARE(summary->rowCount, 1);
        QVERIFY(!summary->endedUtc.isValid());
        QVERIFY(
            QDir(m_dir.filePath(QStringLiteral("history-locks"))).entryList(QDir::Files).isEmpty());
    }

    // A run without rows and a run with three rows; while rows arrive now, the fetch day is today.
    void fetchDayIsWhenTheNewestRowArrived()
    {
        HistoryStore store(FileName());
        const qint64 empty = store.BeginRun(RunSource::Window, {QStringLiteral("a")}, Fingerprint);
        const qint64 run = store.BeginRun(RunSource::Window, {QStringLiteral("b")}, Fingerprint);
        for (int rank = 1; rank <= 3; ++rank)
            store.RecordRow(run, *FullRecord(rank, QStringLiteral("b")));
        const QDate today = QDate::currentDate();
        QCOMPARE(store.FetchDay(run), today);

        // Noon UTC is the same day in nearly every zone; the first row arrived last.
        const QDateTime noon(today.addDays(-3), QTime(12, 0), Qt::UTC);
        {
            RawConnection raw(FileName());
            // Times are written as ISO text with milliseconds. Traced: every row of the run at
            // noon three days back, then row position 0 at noon two days back, and the empty run
            // started at noon four days back.
            raw.Query(QStringLiteral("UPDATE rows SET arrived = '%1'")
                          .arg(noon.toString(Qt::ISODateWithMs)));
            raw.Query(QStringLiteral("UPDATE rows SET arrived = '%1' WHERE position = 0")
                          .arg(noon.addDays(1).toString(Qt::ISODateWithMs)));
            raw.Query(QStringLiteral("UPDATE runs SET started = '%1' WHERE id = %2")
                          .arg(noon.addDays(-1).toString(Qt::ISODateWithMs))
                          .arg(empty));
        }
        // The newest arrival, noon two days back, decides the day, converted to local time.
        QCOMPARE(store.FetchDay(run), noon.addDays(1).toLocalTime().date());
        // A run without rows: the day it started.
        QCOMPARE(store.FetchDay(empty), noon.addDays(-1).toLocalTime().date());
        // An unknown run gives an invalid date, and the raw edits leave the store open.
        QVERIFY(!store.FetchDay(run + 1).isValid());
        QVERIFY(store.IsOpen());
    }

    // Runs a script of resumePoint_data's steps on a run of three lines; the run's id.
    qint64 RunScript(const QString& script)
    {
        // Every script runs on the same three lines, so line indexes 0 to 3 are meaningful in the
        // data.
        const QStringList lines = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        qint64 run = 0;
        {
            auto store = std::make_unique<HistoryStore>(FileName());
            run = store->BeginRun(RunSource::CommandLine, lines, Fingerprint);
            // A script is a space-separated list of steps, read in order.
            for (const QString& step : script.split(QLatin1Char(' '))) {
                // The part after the first letter split on colons: "k2:20" gives 2 and 20, "s403"
                // gives 403, "r21" gives 21. It is unused for "kill", "resume" and end steps.
                const QStringList parts = step.mid(1).split(QLatin1Char(':'));
                if (step == QLatin1String("kill")) {
                    // The program ends here without finishing the run.
                } else if (step == QLatin1String("resume")) {
                    // The old store is destroyed before the new one opens, so the run is left
                    // unfinished as a killed program leaves it; if ContinueRun refuses, RunScript
                    // returns 0 and the caller's checks fail.
                    store.reset();
                    store = std::make_unique<HistoryStore>(FileName());
                    if (!store->ContinueRun(run))
                        return 0;
                } else if (step.count(QLatin1Char(':')) == 2) {
                    const QStringList end = step.split(QLatin1Char(':'));
                    const QStringList states = {
                        QStringLiteral("completed"), QStringLiteral("stopped"),
                        QStringLiteral("declined"), QStringLiteral("failed")};
                    // The state is its place in the list plus one, so completed is 1 and failed is
                    // 4; the list must follow RunState's order from value 1.
                    store->FinishRun(run, RunState(1 + states.indexOf(end[0])), QString(),
                                     end[1].toInt(), end[2].toInt());
                } else if (step.startsWith(QLatin1Char('p'))) {
                    store->RecordPageStarting(run, parts[0].toInt(), parts[1].toInt());
                } else if (step.startsWith(QLatin1Char('k'))) {
                    store->RecordKeywordStarting(run, parts[0].toInt(), parts[1].toInt());
                } else if (step.startsWith(QLatin1Char('s'))) {
                    // The body is "body " plus the step, such as "body s200", which the resume
                    // tests look for; the status comes from the step.
                    store->RecordRequest(run, RequestKind::Search, QStringLiteral("x"),
                                         parts[0].toInt(), "body " + step.toLatin1(), 1,
                                         Fingerprint);
                } else if (step.startsWith(QLatin1Char('r'))) {
                    // Each row gets its rank from the step and keyword "x".
                    store->RecordRow(run, *FullRecord(parts[0].toInt(), QStringLiteral("x")));
                }
            }
        }
        // The store was destroyed at the end of the block, so a run without an end step is left as
        // a killed program leaves it.
        return run;
    }

    void resumePoint_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("hasBody");
        QTest::addColumn<QList<int>>("ranks");

        // Steps: k<line>:<number> keyword starting, p<line>:<page> a further page starting,
        // s<status> search finished, r<rank> row,
        // "resume": the program was killed and a new one continues the run; then an end:
        // "kill" or a state with its next line and number.
        QTest::newRow("nothing done")
            << QStringLiteral("kill") << qsizetype(0) << 0 << false << QList<int>();
        QTest::newRow("cut off in a search's details")
            << QStringLiteral("k0:0 s200 r1 r2 k2:20 s200 r21 r23 kill") << qsizetype(2) << 20
            << true << QList<int>{21, 23};
        QTest::newRow("cut off while a search was sent")
            << QStringLiteral("k0:0 s200 r1 k1:20 kill") << qsizetype(1) << 20 << false
            << QList<int>();
        // The search ended with 403, so no body is kept to resume from.
        QTest::newRow("cut off at a failed search's question")
            << QStringLiteral("k0:0 s200 r1 k1:20 s403 kill") << qsizetype(1) << 20 << false
            << QList<int>();
        QTest::newRow("stopped before a keyword") << QStringLiteral("k0:0 s200 r1 r2 stopped:3:20")
                                                  << qsizetype(3) << 20 << false << QList<int>();
        QTest::newRow("declined after a failed search")
            << QStringLiteral("k0:0 s200 r1 k1:20 s500 declined:1:20") << qsizetype(1) << 20
            << false << QList<int>();
        // A failed run keeps its line's body and the row stored before it failed.
        QTest::newRow("failed in a line's details")
            << QStringLiteral("k0:0 s200 r1 k1:20 s200 r22 failed:1:20") << qsizetype(1) << 20
            << true << QList<int>{22};
        // Rows from before and after the resume add up: 21 and 22 from the first program, 23 from
        // the second.
        QTest::newRow("continued line cut off again")
            << QStringLiteral("k0:0 s200 r1 k1:20 s200 r21 r22 resume k1:20 r23 kill")
            << qsizetype(1) << 20 << true << QList<int>{21, 22, 23};
        QTest::newRow("continued line cut off twice more")
            << QStringLiteral("k0:0 s200 r1 k1:20 s200 r21 resume k1:20 r22 resume k1:20 r24 kill")
            << qsizetype(1) << 20 << true << QList<int>{21, 22, 24};
        // The search asked again after the resume succeeded, so this time the line has a body and
        // row 21.
        QTest::newRow("continued after a failed search, then cut off")
            << QStringLiteral("k0:0 s200 r1 k1:20 s500 declined:1:20 resume k1:20 s200 r21 kill")
            << qsizetype(1) << 20 << true << QList<int>{21};
        // A completed run points past the end, with no body and no rows to keep.
        QTest::newRow("completed") << QStringLiteral("k0:0 s200 r1 completed:2:20") << qsizetype(2)
                                   << 20 << false << QList<int>();
        QTest::newRow("cut off in a further page's details")
            << QStringLiteral("k0:0 s200 r1 k1:20 s200 r21 p1:2 s200 r71 r72 kill") << qsizetype(1)
            << 20 << true << QList<int>{21, 71, 72};
    }

    // Each expected page is a step whose body the point's laterPages must hold, in order.
    void resumePointKeepsFurtherPages_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("pages"); // the kept further pages' steps

        QTest::newRow("none") << QStringLiteral("k0:0 s200 r1 kill") << QStringList();
        QTest::newRow("cut off while the second was sent")
            << QStringLiteral("k0:0 s200 r1 p0:2 kill") << QStringList();
        // Traced: pages 2 and 3 succeeded and are kept, page 4 failed with 500 and is not.
        QTest::newRow("two, the third failed")
            << QStringLiteral("k0:0 s200 p0:2 s200 p0:3 s200 p0:4 s500 declined:0:0")
            << QStringList({"s200", "s200"});
        // After the resume, page 2 asked again succeeds and is the only page kept.
        QTest::newRow("a failed one asked again")
            << QStringLiteral("k0:0 s200 p0:2 s403 declined:0:0 resume k0:0 p0:2 s200 kill")
            << QStringList({"s200"});
        QTest::newRow("only the line's own")
            << QStringLiteral("k0:0 s200 p0:2 s200 k1:50 kill") << QStringList();
        // A later page is not kept when the line's own first search failed.
        QTest::newRow("not without the first")
            << QStringLiteral("k0:0 s500 p0:2 s200 declined:0:0") << QStringList();
    }

    // Each kept page must be the body RunScript recorded for its step, in order.
    void resumePointKeepsFurtherPages()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, pages);
        const qint64 run = RunScript(script);
        HistoryStore store(FileName());
        const std::optional<ResumePoint> point = store.ResumePointOf(run);
        QVERIFY(point);
        QCOMPARE(point->laterPages.size(), pages.size());
        for (qsizetype i = 0; i < pages.size(); ++i)
            QCOMPARE(point->laterPages[i], "body " + pages[i].toLatin1());
    }

    // For each row the run is built by RunScript and a new store reads where it would pick up.
    void resumePoint()
    {
        QFETCH(QString, script);
        QFETCH(qsizetype, line);
        QFETCH(int, number);
        QFETCH(bool, hasBody);
        QFETCH(QList<int>, ranks);

        const qint64 run = RunScript(script);
        HistoryStore store(FileName());
        const std::optional<ResumePoint> point = store.ResumePointOf(run);
        QVERIFY(point);
        QCOMPARE(point->lineIndex, line);
        QCOMPARE(point->runningNumber, number);
        QCOMPARE(point->searchBody.has_value(), hasBody);
        // Bodies come from RunScript, so a kept body must be that of a successful search.
        if (hasBody)
            QVERIFY(point->searchBody->startsWith("body s200"));
        QList<int> stored = point->storedRanks.values();
        // Sorted before comparing, so the check does not rely on the order values() gives.
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, ranks);
        // An unknown run gives no point.
        QVERIFY(!store.ResumePointOf(run + 1));
    }

    void continuedRunAppendsAfterItsRows()
    {
        qint64 run = 0;
        {
            HistoryStore store(FileName());
            run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
            store.RecordRow(run, *FullRecord(1, QStringLiteral("a")));
            store.RecordRow(run, *FullRecord(2, QStringLiteral("a")));
        }
        HistoryStore store(FileName());
        // The first store ended without finishing the run; ContinueRun takes it up and marks it
        // Running again.
        QVERIFY(store.ContinueRun(run));
        QCOMPARE(store.FindRun(run)->state, RunState::Running);
        // A run that is going on is not taken up twice.
        QVERIFY(!HistoryStore(FileName()).ContinueRun(run));
        store.RecordRow(run, *FullRecord(3, QStringLiteral("a")));
        store.FinishRun(run, RunState::Completed, QString(), 1, 3);

        QStringList lines;
        ResultsModel model;
        {
            const std::optional<LoadedRun> loaded = store.LoadRun(run);
            QVERIFY(loaded);
            lines = loaded->keywordLines;
            model.AddResultRows(loaded->rows);
        }
        QCOMPARE(model.RowCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(model.Row(i).record->rank, i + 1);
        QCOMPARE(store.FindRun(run)->state, RunState::Completed);
        // An unknown run cannot be continued.
        QVERIFY(!store.ContinueRun(run + 1));
    }

    void extrasAreKeptAndAnOlderFileIsBroughtUpToDate()
    {
        // Describes each row's extras on one line: tags joined by slashes in brackets, and "none"
        // for a missing tag list or duration.
        const auto described = [](const std::vector<RowExtras>& all) {
            QStringList lines;
            for (const RowExtras& extras : all)
                lines.append(QStringList{
                    extras.channelId, extras.channelTitle,
                    extras.tags
                        ? QLatin1Char('[') + extras.tags->join(QLatin1Char('/')) + QLatin1Char(']')
                        : QStringLiteral("none"),
                    extras.durationSeconds ? QString::number(*extras.durationSeconds)
                                           : QStringLiteral("none")}
                                 .join(QLatin1String(" | ")));
            return lines;
        };
        RowExtras full;
        full.channelId = QStringLiteral("UC1");
        full.channelTitle = QStringLiteral("Chan \"1\", \u00e9");
        // The tags include a comma, quotes, an empty tag and an emoji, which must come back as
        // separate tags.
        full.tags = QStringList{QStringLiteral("a, b"), QStringLiteral("\"q\""), QString(),
                                QStringLiteral("\U0001F600")};
        full.durationSeconds = 253;
        full.published = QDateTime(QDate(2024, 3, 5), QTime(23, 30, 1), Qt::UTC);
        // Present but empty: tags and duration are set to an empty list and 0, unlike the third
        // row's extras, which are not set at all.
        RowExtras known;
        known.tags = QStringList();
        known.durationSeconds = 0;

        qint64 run = 0;
        {
            HistoryStore store(FileName());
            run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
            store.RecordRow(run, *FullRecord(1, QStringLiteral("a")), full);
            store.RecordRow(run, *FullRecord(2, QStringLiteral("a")), known);
            store.RecordRow(run, *FullRecord(3, QStringLiteral("a")));
            const std::optional<LoadedRun> loaded = store.LoadRun(run);
            QVERIFY(loaded);
            QCOMPARE(
                described(loaded->extras),
                QStringList({QStringLiteral("UC1 | Chan \"1\", \u00e9 | [a, b/\"q\"//"
                                            "\U0001F600] | 253"),
                             QStringLiteral(" |  | [] | 0"), QStringLiteral(" |  | none | none")}));
            // The described lines leave out the publication time; comparing with == checks it too.
            QVERIFY(loaded->extras[0] == full);
            store.FinishRun(run, RunState::Completed, QString(), 1, 3);
        }

        // The layout of the first version: rows without the extras' columns.
        {
            RawConnection raw(FileName());
            // Dropping these columns, the later additions and the channels table, and setting the
            // version to 1 makes the file look like the first layout.
            for (const char* column :
                 {"channel_id", "channel_title", "tag_list", "duration_seconds", "published"})
                raw.Query(
                    QStringLiteral("ALTER TABLE rows DROP COLUMN %1").arg(QLatin1String(column)));
            // Nor what later versions added.
            DropFourthLayoutAdditions(raw);
            for (const char* column : {"region", "language", "details", "channel_sizes"})
                raw.Query(
                    QStringLiteral("ALTER TABLE runs DROP COLUMN %1").arg(QLatin1String(column)));
            raw.Query(QStringLiteral("DROP TABLE channels"));
            raw.Query(QStringLiteral("PRAGMA user_version = 1"));
            // Confirms the drop took effect before the store reopens the file.
            QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('rows') "
                                              "WHERE name = 'tag_list'"))
                         .toInt(),
                     0);
        }

        HistoryStore store(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        {
            RawConnection raw(FileName());
            // Opening the older file brings it to layout 5.
            QCOMPARE(raw.Value(QStringLiteral("PRAGMA user_version")).toInt(), 5);
        }
        // Rows kept before have none; rows kept after have theirs.
        QVERIFY(store.ContinueRun(run));
        store.RecordRow(run, *FullRecord(4, QStringLiteral("a")), full);
        store.FinishRun(run, RunState::Completed, QString(), 1, 4);
        const std::optional<LoadedRun> loaded = store.LoadRun(run);
        QVERIFY(loaded);
        QCOMPARE(loaded->rows.size(), size_t(4));
        // The first row's stored fields survived being taken down and back up.
        QCOMPARE(Values(loaded->rows[0]), Values(*FullRecord(1, QStringLiteral("a"))));
        QCOMPARE(loaded->extras.size(), size_t(4));
        for (int i = 0; i < 3; ++i)
            QVERIFY(loaded->extras[size_t(i)].IsEmpty());
        QVERIFY(loaded->extras[3] == full);
    }

    void searchOptionsAndChannelSizesAreKept()
    {
        // Options with values set, so reading them back can be told apart from the defaults of the
        // plain run.
        const SearchOptions options{QStringLiteral("FR"), QStringLiteral("zh-Hans"),
                                    DetailsRequests::PerKeyword, true};
        qint64 plain = 0;
        qint64 run = 0;
        {
            HistoryStore store(FileName());
            plain = store.BeginRun(RunSource::Window, {QStringLiteral("a")}, Fingerprint);
            store.FinishRun(plain, RunState::Completed, QString(), 1, 0);
            run =
                store.BeginRun(RunSource::CommandLine, {QStringLiteral("b")}, Fingerprint, options);
            RowExtras extras;
            extras.channelId = QStringLiteral("UC1");
            store.RecordKeywordStarting(run, 0, 0);
            store.RecordRequest(run, RequestKind::Search, QStringLiteral("b"), 200,
                                SearchBodyFor({"v1", "v2"}), 1, Fingerprint);
            store.RecordRow(run, *FullRecord(1, QStringLiteral("b")), extras);
            store.RecordRequest(run, RequestKind::Channels, QStringLiteral("UC1,UC2"), 200, "{}", 1,
                                Fingerprint);
            // A channel with no size is kept as an unknown value, not as zero.
            store.RecordChannelSizes(
                run, {{QStringLiteral("UC1"), 1500}, {QStringLiteral("UC2"), std::nullopt}});
            // A later answer for a channel replaces the earlier one.
            store.RecordChannelSizes(run, {{QStringLiteral("UC1"), 1600}});
        }
        HistoryStore store(FileName());
        // The run started with options reads them back; the run started without them reads as
        // default.
        QCOMPARE(store.FindRun(run)->options, options);
        QVERIFY(store.FindRun(plain)->options.IsDefault());
        const std::optional<LoadedRun> loaded = store.LoadRun(run);
        QVERIFY(loaded);
        const ChannelSizes expected{{QStringLiteral("UC1"), 1600},
                                    {QStringLiteral("UC2"), std::nullopt}};
        QCOMPARE(loaded->channelSizes, expected);
        QVERIFY(store.LoadRun(plain)->channelSizes.isEmpty());
        // The run was cut off in its keyword: a resume asks for its kept row's channel again.
        const std::optional<ResumePoint> point = store.ResumePointOf(run);
        QVERIFY(point);
        // The point lists, for the kept row of rank 1, the channel id from its extras.
        QCOMPARE(point->storedChannelIds.value(1), QStringLiteral("UC1"));
        // The channels request is a unit of the pool, as details are.
        QCOMPARE(HistoryStore::ReadRequestCounts(FileName(), Fingerprint,
                                                 QDateTime::currentDateTimeUtc().addDays(-1))
                     ->details,
                 1);

        // Deleted with its run.
        store.FinishRun(run, RunState::Completed, QString(), 1, 1);
        // Only a finished run can be deleted; deleting it also removes its channel sizes.
        QCOMPARE(store.DeleteRun(run), DeleteResult::Deleted);
        RawConnection raw(FileName());
        QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM channels")).toInt(), 0);
    }

    void runsOfTheSecondLayoutReadAsDefaults()
    {
        qint64 run = 0;
        {
            HistoryStore store(FileName());
            run = store.BeginRun(RunSource::Window, {QStringLiteral("a")}, Fingerprint);
            store.FinishRun(run, RunState::Completed, QString(), 1, 0);
        }
        {
            RawConnection raw(FileName());
            DropFourthLayoutAdditions(raw);
            // Besides the fourth layout's additions, the options columns, the channels table and
            // the publication column go, leaving the second layout.
            for (const char* column : {"region", "language", "details", "channel_sizes"})
                raw.Query(
                    QStringLiteral("ALTER TABLE runs DROP COLUMN %1").arg(QLatin1String(column)));
            raw.Query(QStringLiteral("DROP TABLE channels"));
            raw.Query(QStringLiteral("ALTER TABLE rows DROP COLUMN published"));
            raw.Query(QStringLiteral("PRAGMA user_version = 2"));
        }
        HistoryStore store(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        // A run of the second layout reads with default options and still loads.
        QVERIFY(store.FindRun(run)->options.IsDefault());
        QVERIFY(store.LoadRun(run));
        const SearchOptions options{QString(), QStringLiteral("de"), DetailsRequests::PerVideo,
                                    true};
        const qint64 next =
            store.BeginRun(RunSource::Window, {QStringLiteral("b")}, Fingerprint, options);
        store.RecordChannelSizes(next, {{QStringLiteral("UC1"), 3}});
        // After the upgrade, a new run keeps its options and channel sizes.
        QCOMPARE(store.FindRun(next)->options, options);
        QCOMPARE(store.LoadRun(next)->channelSizes.value(QStringLiteral("UC1")),
                 std::optional<int64_t>(3));
        RawConnection raw(FileName());
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA user_version")).toInt(), 5);
    }

    void runsOfTheFourthLayoutReadAsDefaults()
    {
        qint64 run = 0;
        // Only what the fourth layout already had is set, so these options survive dropping the
        // later columns.
        const SearchOptions older{QStringLiteral("FR"), QString(), DetailsRequests::PerKeyword,
                                  false};
        {
            HistoryStore store(FileName());
            run = store.BeginRun(RunSource::Window, {QStringLiteral("a")}, Fingerprint, older);
            store.FinishRun(run, RunState::Completed, QString(), 1, 0);
        }
        {
            RawConnection raw(FileName());
            DropFourthLayoutAdditions(raw);
            raw.Query(QStringLiteral("PRAGMA user_version = 4"));
        }
        HistoryStore store(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        // The older options read back unchanged, with the dropped ones at their defaults.
        QCOMPARE(store.FindRun(run)->options, older);
        SearchOptions deeper = older;
        deeper.results = 500;
        deeper.uploadedAfter = QStringLiteral("2024-03-01T10:20:30Z");
        deeper.uploadedBefore = QStringLiteral("2024-04-01");
        deeper.length = VideoLength::Short;
        deeper.order = ResultOrder::Rating;
        const qint64 next =
            store.BeginRun(RunSource::Window, {QStringLiteral("b")}, Fingerprint, deeper);
        store.RecordKeywordStarting(next, 0, 0);
        store.RecordRequest(next, RequestKind::Search, QStringLiteral("b"), 200, "first", 1,
                            Fingerprint);
        store.RecordPageStarting(next, 0, 2);
        store.RecordRequest(next, RequestKind::Search, QStringLiteral("b"), 200, "second", 1,
                            Fingerprint);
        QCOMPARE(store.FindRun(next)->options, deeper);
        // Only the later page's body is in laterPages; "first" is the line's own search body.
        QCOMPARE(store.ResumePointOf(next)->laterPages, QList<QByteArray>{"second"});
        // Deleting the run takes its pages with it.
        store.FinishRun(next, RunState::Completed, QString(), 1, 0);
        QCOMPARE(store.DeleteRun(next), DeleteResult::Deleted);
        RawConnection raw(FileName());
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA user_version")).toInt(), 5);
        // Back at layout 5, and deleting the run left no pages behind.
        QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM search_pages")).toInt(), 0);
    }

    void deleteRemovesEverythingOfTheRun()
    {
        HistoryStore store(FileName());
        const qint64 kept =
            store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
        store.RecordRow(kept, *FullRecord(1, QStringLiteral("a")));
        store.FinishRun(kept, RunState::Completed, QString(), 1, 1);
        const qint64 run =
            store.BeginRun(RunSource::CommandLine, {QStringLiteral("b")}, Fingerprint);
        store.RecordKeywordStarting(run, 0, 0);
        store.RecordRequest(run, RequestKind::Search, QStringLiteral("b"), 200, "{}", 1,
                            Fingerprint);
        store.RecordRow(run, *FullRecord(1, QStringLiteral("b")));

        // A running run cannot be deleted.
        QCOMPARE(store.DeleteRun(run), DeleteResult::Running);
        store.FinishRun(run, RunState::Completed, QString(), 1, 1);
        QCOMPARE(store.DeleteRun(run), DeleteResult::Deleted);
        // Deleting it again finds nothing.
        QCOMPARE(store.DeleteRun(run), DeleteResult::NotFound);

        RawConnection raw(FileName());
        // Nothing of the deleted run remains in any of the three tables.
        for (const char* table : {"rows", "requests", "searches"})
            QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE run = %2")
                                   .arg(QLatin1String(table))
                                   .arg(run))
                         .toInt(),
                     0);
        // The other run and its row are untouched.
        QCOMPARE(store.ListRuns().size(), 1);
        QCOMPARE(store.FindRun(kept)->rowCount, 1);
    }

    void retentionAtStart()
    {
        qint64 oldRun = 0, newRun = 0;
        {
            HistoryStore store(FileName());
            oldRun = store.BeginRun(RunSource::CommandLine, {QStringLiteral("old")}, Fingerprint);
            store.RecordKeywordStarting(oldRun, 0, 0);
            store.RecordRequest(oldRun, RequestKind::Search, QStringLiteral("old"), 200, "{}", 1,
                                Fingerprint);
            store.RecordRow(oldRun, *FullRecord(1, QStringLiteral("old")));
            store.FinishRun(oldRun, RunState::Completed, QString(), 1, 1);
            newRun = store.BeginRun(RunSource::CommandLine, {QStringLiteral("new")}, Fingerprint);
            store.RecordRow(newRun, *FullRecord(1, QStringLiteral("new")));
            store.RecordRow(newRun, *FullRecord(2, QStringLiteral("new")));
            store.FinishRun(newRun, RunState::Completed, QString(), 1, 2);
        }
        {
            // The old run is 31 days old; one row of the new run too (a clock that jumped).
            RawConnection raw(FileName());
            // Thirty-one days back, in the same ISO form the store writes.
            const QString old =
                QDateTime::currentDateTimeUtc().addDays(-31).toString(Qt::ISODateWithMs);
            raw.Query(QStringLiteral("UPDATE runs SET started = '%1' WHERE id = %2")
                          .arg(old)
                          .arg(oldRun));
            raw.Query(QStringLiteral("UPDATE rows SET arrived = '%1' WHERE run = %2")
                          .arg(old)
                          .arg(oldRun));
            // Every request, including the new run's, is made old.
            raw.Query(QStringLiteral("UPDATE requests SET sent = '%1'").arg(old));
            // One row of the new run is made old, as if the clock had jumped.
            raw.Query(
                QStringLiteral("UPDATE rows SET arrived = '%1' WHERE run = %2 AND position = 0")
                    .arg(old)
                    .arg(newRun));
        }
        {
            // A longer limit keeps everything.
            HistoryStore store(FileName(), 40);
            // Thirty-one days is within a 40-day limit, so both runs stay.
            QCOMPARE(store.ListRuns().size(), 2);
        }
        // The default limit removes the old run, the new run's old row (rowCount drops to 1),
        // every request and the old run's search.
        HistoryStore store(FileName());
        const QList<RunSummary> runs = store.ListRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].id, newRun);
        QCOMPARE(runs[0].rowCount, 1);
        RawConnection raw(FileName());
        QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM requests")).toInt(), 0);
        QCOMPARE(raw.Value(QStringLiteral("SELECT COUNT(*) FROM searches")).toInt(), 0);

        // One run is left, so pruning at zero days reports 1 and empties the list.
        QCOMPARE(store.PruneOlderThan(0), 1);
        QVERIFY(store.ListRuns().isEmpty());
    }

    void countsRequestsPerKeySince()
    {
        HistoryStore store(FileName());
        const QString other = QStringLiteral("fedcba9876543210");
        // Each key gets a 403 search, a 200 search and three details requests.
        for (const QString& key : {Fingerprint, other}) {
            const qint64 run = store.BeginRun(RunSource::Window, {QStringLiteral("a")}, key);
            store.RecordKeywordStarting(run, 0, 0);
            store.RecordRequest(run, RequestKind::Search, QStringLiteral("a"), 403, "{}", 1, key);
            store.RecordRequest(run, RequestKind::Search, QStringLiteral("a"), 200, "{}", 1, key);
            for (int i = 0; i < 3; ++i)
                store.RecordRequest(run, RequestKind::Details, QStringLiteral("v"), 200, "{}", 1,
                                    key);
            store.FinishRun(run, RunState::Completed, QString(), 1, 0);
        }
        const qint64 cli =
            store.BeginRun(RunSource::CommandLine, {QStringLiteral("b")}, Fingerprint);
        // A details request with no answer (status -1) still counts.
        store.RecordRequest(cli, RequestKind::Details, QStringLiteral("v"), -1, {}, 1, Fingerprint);
        // Channels requests are units of the same pool as details: they add to them.
        for (int i = 0; i < 2; ++i)
            store.RecordRequest(cli, RequestKind::Channels, QStringLiteral("UC1"), 200, "{}", 1,
                                Fingerprint);

        const std::optional<RequestCounts> counts = HistoryStore::ReadRequestCounts(
            FileName(), Fingerprint, QDateTime::currentDateTimeUtc().addSecs(-60));
        QVERIFY(counts);
        // Traced for the first key: searches are 403 and 200, so 2; details are 3 plus the
        // unanswered one plus the 2 channels requests, so 6. The second key's requests are not
        // counted.
        QCOMPARE(counts->searches, 2);
        QCOMPARE(counts->details, 6);
        const std::optional<RequestCounts> later = HistoryStore::ReadRequestCounts(
            FileName(), Fingerprint, QDateTime::currentDateTimeUtc().addSecs(60));
        QVERIFY(later);
        // With a start time a minute ahead, nothing counts.
        QCOMPARE(later->searches + later->details, 0);
    }

    void countsReadWithoutAStore()
    {
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-60);
        // A missing file is not made.
        QVERIFY(!HistoryStore::ReadRequestCounts(FileName(), Fingerprint, since));
        QVERIFY(!QFile::exists(FileName()));
        {
            HistoryStore store(FileName());
            const qint64 run =
                store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
            store.RecordRequest(run, RequestKind::Search, QStringLiteral("a"), 403, {}, 1,
                                Fingerprint);
            store.RecordRequest(run, RequestKind::Details, QStringLiteral("v"), 200, {}, 1,
                                Fingerprint);
            // While the store is open, as the window reads them during a run.
            const std::optional<RequestCounts> counts =
                HistoryStore::ReadRequestCounts(FileName(), Fingerprint, since);
            QVERIFY(counts);
            QCOMPARE(counts->searches, 1);
            QCOMPARE(counts->details, 1);
            // Another fingerprint counts nothing.
            QCOMPARE(HistoryStore::ReadRequestCounts(FileName(), QStringLiteral("0000"), since)
                         ->searches,
                     0);
        }
        // A damaged file is left as it is, without a warning.
        TakeHistoryWarning();
        // The file is replaced by 8192 bytes of 'x', which are not an SQLite file.
        QFile::remove(FileName());
        QFile file(FileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        QVERIFY(!HistoryStore::ReadRequestCounts(FileName(), Fingerprint, since));
        // The read leaves the damaged file at its size and makes no corrupt copy, unlike opening a
        // store on it.
        QCOMPARE(QFileInfo(FileName()).size(), 8192);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*corrupt*")}).size(), 0);
        QVERIFY(TakeHistoryWarning().isEmpty());
    }

    void failedRequestKeepsItsReason()
    {
        {
            HistoryStore store(FileName());
            const qint64 run =
                store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
            store.RecordKeywordStarting(run, 0, 0);
            store.RecordRequest(run, RequestKind::Search, QStringLiteral("a"), 403,
                                QuotaExceededBody(), 3, Fingerprint);
            store.RecordRequest(run, RequestKind::Details, QStringLiteral("v1"), 400,
                                BadRequestKeyInvalidBody(), 3, Fingerprint);
            store.RecordRequest(run, RequestKind::Details, QStringLiteral("v2"), 502,
                                ErrorPageBody(), 3, Fingerprint);
            store.RecordRequest(run, RequestKind::Details, QStringLiteral("v3"), 200,
                                QuotaExceededBody(), 3, Fingerprint);
            store.RecordRequest(run, RequestKind::Details, QStringLiteral("v4"), -1, {}, 3,
                                Fingerprint);
        }
        RawConnection raw(FileName());
        QSqlQuery query =
            raw.Query(QStringLiteral("SELECT subject, reason FROM requests ORDER BY id"));
        QStringList seen;
        while (query.next())
            seen.append(
                query.value(0).toString() + QLatin1Char('=') +
                (query.value(1).isNull() ? QStringLiteral("null") : query.value(1).toString()));
        // Traced: the 403 and 400 answers keep the reasons from their bodies; the 502 error page
        // has none; the 200 answer keeps none though its body names quota; the unanswered request
        // has no body.
        QCOMPARE(seen, QStringList({"a=quotaExceeded", "v1=API_KEY_INVALID", "v2=null", "v3=null",
                                    "v4=null"}));
    }

    void damagedFileIsMovedAsideAndANewOneStarted_data()
    {
        QTest::addColumn<bool>("notADatabase");
        QTest::newRow("not a database") << true;
        QTest::newRow("damaged pages") << false;
    }

    void damagedFileIsMovedAsideAndANewOneStarted()
    {
        QFETCH(bool, notADatabase);
        // Either a file that is not a database at all, or a real history with damaged pages.
        if (notADatabase) {
            QFile file(FileName());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'x'));
        } else {
            {
                HistoryStore store(FileName());
                const qint64 run =
                    store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
                // Fifty full rows make the file span several 4096-byte pages.
                for (int i = 0; i < 50; ++i)
                    store.RecordRow(run, *FullRecord(i + 1, QStringLiteral("a")));
            }
            // Closing the last connection folded the log into the file; spoil every page after
            // the first.
            QVERIFY(!QFile::exists(FileName() + QStringLiteral("-wal")));
            QFile file(FileName());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            // The first 4096 bytes stay intact, so the file still opens; every later page gets 64
            // spoiled bytes.
            for (qint64 at = 4096; at < size; at += 4096) {
                file.seek(at);
                file.write(QByteArray(64, '\xA5'));
            }
        }
        // The store moves the damaged file aside, opens a new one, and reports both in Problem.
        HistoryStore store(FileName());
        QVERIFY(store.IsOpen());
        QVERIFY2(store.Problem().contains(QStringLiteral("was damaged")),
                 qPrintable(store.Problem()));
        const QStringList aside =
            QDir(m_dir.path()).entryList({QStringLiteral("history.sqlite.corrupt-*")}, QDir::Files);
        QVERIFY(!aside.isEmpty());
        // The copy is named after the file with ".corrupt-", eight digits, a dash and six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^history\\.sqlite\\.corrupt-\\d{8}-\\d{6}$"))
                    .match(aside[0])
                    .hasMatch());
        QVERIFY(store.Problem().contains(m_dir.filePath(aside[0])));
        // The new file is empty and takes runs.
        QVERIFY(store.ListRuns().isEmpty());
        QVERIFY(store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint) > 0);
        QVERIFY(store.IsOpen());
    }

    void unusableFileNeverThrows_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("problem");
        // A folder where no file can be made, even by root.
        QTest::newRow("read-only folder")
            << QStringLiteral("/proc/self/history.sqlite") << QStringLiteral("cannot be created");
        QTest::newRow("no data folder")
            << QString() << QStringLiteral("there is no per-user data folder");
        // FILE becomes a plain file in the temporary folder, so the folder path runs through a
        // file.
        QTest::newRow("folder is a file")
            << QStringLiteral("FILE/sub/history.sqlite") << QStringLiteral("cannot be created");
    }

    void unusableFileNeverThrows()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, problem);
        QFile blocker(m_dir.filePath(QStringLiteral("FILE")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Rows without FILE in their name are unchanged.
        fileName.replace(QStringLiteral("FILE"), blocker.fileName());

        HistoryStore store(fileName);
        QVERIFY(!store.IsOpen());
        QVERIFY2(store.Problem().startsWith(QStringLiteral("The research history is off: ")),
                 qPrintable(store.Problem()));
        QVERIFY2(store.Problem().contains(problem), qPrintable(store.Problem()));
        // Without a file, BeginRun gives 0, and every later call is ignored without throwing.
        const qint64 run =
            store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
        QCOMPARE(run, 0);
        store.RecordKeywordStarting(run, 0, 0);
        store.RecordRow(run, *FullRecord(1, QStringLiteral("a")));
        store.FinishRun(run, RunState::Completed, QString(), 1, 1);
        QVERIFY(store.ListRuns().isEmpty());
        QVERIFY(!store.ResumePointOf(1));
        // Deleting on a closed store reports Failed, not NotFound.
        QCOMPARE(store.DeleteRun(1), DeleteResult::Failed);
    }

    void twoStoresCreatingTheFileTogether()
    {
        // Two programs that start at the same moment on a new history: each opens what the
        // first of them made. Threads with a connection each stand for the programs.
#ifdef Q_OS_WIN
        // Under Wine, on a loaded machine, the test program crashes in Qt Core or hangs within
        // the first rounds, with std::thread and QThread alike.
        QSKIP("two threads opening new histories crash or hang under Wine");
#endif
        // A fresh file name each round, so each round races on creating a new history.
        for (int round = 0; round < 100; ++round) {
            const QString fileName = m_dir.filePath(QStringLiteral("race-%1.sqlite").arg(round));
            // Both threads wait at the latch until both have arrived, so the two stores are built
            // at nearly the same moment.
            std::latch start(2);
            // Each thread writes only its own slot; the results are read after the joins.
            QString problems[2];
            bool open[2] = {false, false};
            std::thread threads[2];
            for (int i = 0; i < 2; ++i) {
                threads[i] = std::thread([&, i] {
                    start.arrive_and_wait();
                    HistoryStore store(fileName);
                    problems[i] = store.Problem();
                    open[i] = store.IsOpen();
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            for (int i = 0; i < 2; ++i) {
                QVERIFY2(problems[i].isEmpty(),
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problems[i])));
                QVERIFY(open[i]);
            }
#ifndef Q_OS_WIN
            // Whichever thread made the file, it ends private, in write-ahead mode and at layout
            // 5.
            QCOMPARE(QFile::permissions(fileName) & 0x7777,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser);
#endif
            RawConnection raw(fileName);
            QCOMPARE(raw.Value(QStringLiteral("PRAGMA journal_mode")).toString(),
                     QStringLiteral("wal"));
            QCOMPARE(raw.Value(QStringLiteral("PRAGMA user_version")).toInt(), 5);
        }
    }

    void pathThatIsNoRegularFileIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/null") << QStringLiteral("device link");
        QTest::newRow("link to a readable regular file") << QStringLiteral("file link");
        QTest::newRow("link to a history") << QStringLiteral("history link");
        QTest::newRow("link to nothing") << QStringLiteral("dangling link");
        QTest::newRow("folder") << QStringLiteral("folder");
#ifdef Q_OS_UNIX
        QTest::newRow("named pipe") << QStringLiteral("pipe");
#endif
    }

    void pathThatIsNoRegularFileIsLeftAlone()
    {
        QFETCH(QString, kind);
#ifdef Q_OS_WIN
        // QFile::link makes a shortcut file there, not a link the file system follows.
        if (kind.endsWith(QLatin1String("link")))
            QSKIP("symbolic links of Unix");
#endif
        const QString path = FileName();
        const QString other = m_dir.filePath(QStringLiteral("other"));
        // Readable by group and others, so making it private would change the recorded state.
        const auto publicMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ReadUser | QFileDevice::WriteUser |
                                QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QString target;
        if (kind == QLatin1String("device link")) {
            target = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("file link")) {
            target = other;
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a user's own words\n");
            file.close();
            // A user's own file behind the link, readable by others, which must keep its contents
            // and mode.
            QVERIFY(QFile::setPermissions(target, publicMode));
        } else if (kind == QLatin1String("history link")) {
            target = other;
            {
                // A real history made at the target, then reached through the link.
                HistoryStore made(target);
            }
            QVERIFY(QFile::setPermissions(target, publicMode));
        } else if (kind == QLatin1String("dangling link")) {
            // The target is never made, so the link points at nothing.
            target = other;
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QFile::setPermissions(path, publicMode | QFileDevice::ExeOwner |
                                                    QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                                    QFileDevice::ExeOther));
        } else {
#ifdef Q_OS_UNIX
            // Only on Unix; other systems have no pipe row.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
#endif
        }
        // The path itself becomes a link to the target.
        if (!target.isEmpty())
            QVERIFY(QFile::link(target, path));

        // What there is before: the target and everything beside it and beside the path.
        const QString looked = target.isEmpty() ? path : target;
        // Lists the test folder and the folder of whatever the path leads to, with each entry's
        // permissions in octal and its size.
        const auto state = [&] {
            QStringList seen;
            for (const QString& folder : {m_dir.path(), QFileInfo(looked).path()}) {
                for (const QFileInfo& entry : QDir(folder).entryInfoList(
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                    // From /dev only the null entries are kept, so other devices changing
                    // meanwhile do not matter.
                    if (folder == QLatin1String("/dev") &&
                        !entry.fileName().startsWith(QLatin1String("null")))
                        continue;
                    // Links are listed with size 0, so only their presence and mode are compared.
                    seen.append(entry.absoluteFilePath() + QLatin1Char(' ') +
                                QString::number(entry.permissions(), 8) + QLatin1Char(' ') +
                                QString::number(entry.isSymLink() ? 0 : entry.size()));
                }
            }
            return seen;
        };
        const QStringList before = state();
        const QFileDevice::Permissions deviceMode = QFile::permissions(QStringLiteral("/dev/null"));

        HistoryStore store(path);
        // Nor are counts read through it.
        QVERIFY(!HistoryStore::ReadRequestCounts(path, Fingerprint,
                                                 QDateTime::currentDateTimeUtc().addDays(-1)));
        const QStringList after = state();
        // Should the store ever change it, the machine's /dev/null gets its mode back.
        if (QFile::permissions(QStringLiteral("/dev/null")) != deviceMode)
            QFile::setPermissions(QStringLiteral("/dev/null"), deviceMode);

        QVERIFY(!store.IsOpen());
        // The whole message is fixed: no part of the path's kind shows in it.
        QCOMPARE(store.Problem(),
                 QStringLiteral("The research history is off: \"%1\" is not a regular file. "
                                "Searches run as usual but are not kept.")
                     .arg(path));
        // No file, log, lock or mode changed anywhere beside the path or its target.
        QCOMPARE(after, before);
        QCOMPARE(QFile::permissions(QStringLiteral("/dev/null")), deviceMode);
        // A store that refused its path starts no runs.
        QCOMPARE(store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint), 0);
    }

    void privateModeOnlyForTheStoresOwnFile()
    {
#ifdef Q_OS_WIN
        QSKIP("file modes of Unix");
#endif
        // A history of the user's own, readable by others: made private when opened.
        {
            HistoryStore made(FileName());
        }
        // Group and others can read the store's own history before it is reopened.
        QVERIFY(QFile::setPermissions(FileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup |
                                                      QFileDevice::ReadOther));
        HistoryStore store(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        // Reopening takes the extra read bits away, while the link tests show that a link's target
        // keeps its mode.
        QCOMPARE(QFile::permissions(FileName()) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
    }

    void lockedFileStopsTheStoreAfterOneShortWait()
    {
        {
            HistoryStore created(FileName());
        }
        RawConnection other(FileName());
        // BEGIN IMMEDIATE takes the write lock, and the uncommitted DELETE keeps it.
        other.Query(QStringLiteral("BEGIN IMMEDIATE"));
        other.Query(QStringLiteral("DELETE FROM runs"));

        QElapsedTimer timer;
        timer.start();
        HistoryStore store(FileName());
        // BeginRun and the twenty writes after it meet the lock.
        qint64 run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("a")}, Fingerprint);
        for (int i = 0; i < 20; ++i)
            store.RecordRow(run, *FullRecord(i + 1, QStringLiteral("a")));
        // All of it ends within three seconds, less than one five-second wait of the raw
        // connection, so the store waits once and then stops rather than waiting for each write.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!store.IsOpen());
        QVERIFY2(store.Problem().contains(QStringLiteral("another program keeps it locked")),
                 qPrintable(store.Problem()));
        // The rollback releases the lock and keeps nothing of the delete.
        other.Query(QStringLiteral("ROLLBACK"));
    }

    // Last: the warning is given once per program start.
    void newerFileIsLeftAlone()
    {
        {
            HistoryStore store(FileName());
            QVERIFY(store.IsOpen());
        }
        {
            // A newer program's file in the journal mode it chose.
            RawConnection raw(FileName());
            // A newer layout number and another journal mode, as a newer program might leave the
            // file.
            raw.Query(QStringLiteral("PRAGMA journal_mode = DELETE"));
            raw.Query(QStringLiteral("PRAGMA user_version = 6"));
        }
        // Kept to show that refusing the file changes none of its bytes.
        const QByteArray before = FileBytes(FileName());
        {
            HistoryStore store(FileName());
            QVERIFY(!store.IsOpen());
            QVERIFY2(
                store.Problem().contains(QStringLiteral("was made by a newer version of Korvelo")),
                qPrintable(store.Problem()));
        }
        // Refused untouched: not even its journal mode changes.
        QCOMPARE(FileBytes(FileName()), before);
        // No -wal log was made, so the store did not switch the file to write-ahead mode.
        QVERIFY(!QFileInfo::exists(FileName() + QStringLiteral("-wal")));
        RawConnection raw(FileName());
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA user_version")).toInt(), 6);
        QCOMPARE(raw.Value(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("delete"));
    }

    void zzWarningGivenOnce()
    {
        // Folders under /proc/self cannot be made, so these stores fail to open.
        HistoryStore first(QStringLiteral("/proc/self/a/history.sqlite"));
        HistoryStore second(QStringLiteral("/proc/self/b/history.sqlite"));
        QVERIFY(!first.Problem().isEmpty());
        // One warning is waiting after these failures; once taken it stays empty, even when a
        // third store fails. This slot comes last since a warning taken earlier would leave
        // nothing to take here.
        const QString warning = TakeHistoryWarning();
        QVERIFY(!warning.isEmpty());
        QVERIFY(TakeHistoryWarning().isEmpty());
        HistoryStore third(QStringLiteral("/proc/self/c/history.sqlite"));
        QVERIFY(TakeHistoryWarning().isEmpty());
    }
};

// A main of its own, so the organisation and application names are set before any slot asks for
// the default file name.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    HistoryStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HistoryStore.moc"
