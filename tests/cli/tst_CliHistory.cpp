// The research history through korvelo-cli as a separate process against the local HTTPS server:
// a run killed with SIGKILL shows as interrupted, exports what it kept byte for byte and resumes
// to the files an uninterrupted run writes; list, export, delete, prune; a history that cannot
// be used never stops a run.

#include "ApiResponses.h"
#include "CliProcess.h"
#include "TestHttpsServer.h"

#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <atomic>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

using Response = TestHttpsServer::Response;

namespace {

// Path of the program under test, fixed when the test is built.
const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);
// A key unlikely to turn up by chance, so Run can search every output and history byte for it.
const QByteArray Key("Hist-Key_77b1e0");
// The same three outputs as the reference run. The run's bytes and WriteExpected's can then be
// compared file by file.
const QStringList Outputs = {"--output", "out.kvo", "--output", "out.csv", "--output", "out.html"};

// A missing file reads as empty bytes, so comparisons report a difference instead of stopping
// here.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool WriteFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The lines of a file written with CR LF.
QList<QByteArray> Lines(const QByteArray& bytes)
{
    // The split is on '\n' alone, so each line keeps its '\r'. The empty piece after a final
    // newline is dropped: "a\r\nb\r\n" gives "a\r" and "b\r".
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A connection of the test's own to a history file.
class HistoryFile
{
public:
    // Each object opens its own named SQLite connection. The 5000 ms busy timeout lets a read wait
    // for the program's writes instead of failing at once.
    explicit HistoryFile(const QString& fileName)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    // Closing and removing the named connection lets the next object open a new one, while the
    // program may still be using the file.
    ~HistoryFile()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlQuery Exec(const QString& statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        query.exec(statement);
        return query;
    }
    // The first column of the first row, or -1 when there is no row, for example when the table
    // does not exist yet.
    qint64 Count(const QString& statement)
    {
        QSqlQuery query = Exec(statement);
        return query.next() ? query.value(0).toLongLong() : -1;
    }

private:
    // look-1, look-2 and so on, from a counter shared by all objects. Two connections open at
    // once, such as a lock holder and a reader, never share a name.
    QString m_name = QStringLiteral("look-%1").arg(++s_count);
    static inline int s_count = 0;
};

} // namespace

// Each test runs the program as a separate process against one HTTPS server, with fresh working,
// data and config folders. Every run is also checked for the key.
class CliHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Run marks m_keyShown when the key turns up anywhere it checks, and the test fails here after
    // it ends.
    void cleanup() { QVERIFY2(!m_keyShown, "the key shows in the program's output or history"); }

    void killedRunIsInterruptedExportsAndResumes();
    void resumeKilledWithinItsKeywordKeepsIt_data();
    void resumeKilledWithinItsKeywordKeepsIt();
    void listShowsRunsNewestFirst();
    void exportIsByteIdentical();
    void exportWritesIdeasWithKeptTags();
    void exportWritesSummaryAsOfFetchDay_data();
    void exportWritesSummaryAsOfFetchDay();
    void unknownRun_data();
    void unknownRun();
    void deleteAndPrune();
    void noHistoryKeepsNothing();
    void unusableHistoryNeverStopsTheRun_data();
    void unusableHistoryNeverStopsTheRun();
    void retentionAtStart();
    void waitForResetGoesOnWithTheRun_data();
    void waitForResetGoesOnWithTheRun();
    void interruptWhileWaitingKeepsTheRun_data();
    void interruptWhileWaitingKeepsTheRun();

private:
    // With a wrapper, its first entry is run, given the rest of the wrapper, then the program and
    // its arguments.
    Result Run(const QStringList& arguments, const QStringList& wrapper = {});
    QProcess* Start(const QStringList& arguments);
    QProcessEnvironment Environment() const;
    // The time zone the program runs in.
    QString m_timeZone = QStringLiteral("UTC");
    // A file in the working directory, where every run writes its outputs.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    // The history database inside the program's data folder, under this test's XDG data folder.
    QString HistoryFileName() const
    {
        return ProgramDataFolder(m_data->path()) + QStringLiteral("/history.sqlite");
    }
    // Three keywords: alpha, a blank line, "  Beta " with a tab, and gamma. The history lists the
    // third as "Beta", while the handler matches its search as q=beta.
    QString KeywordFile();
    // The outputs of a run that kept no history: what every run of this API must write.
    void WriteExpected();
    QByteArray Expected(const QString& extension) const { return m_expected.value(extension); }
    // How many search requests the server received for one keyword.
    int SearchesFor(const QByteArray& keyword) const;

    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_config;
    QHash<QString, QByteArray> m_expected;
    bool m_keyShown = false;
    // Milliseconds the handler adds to every details answer. Shared with the handler, so a test
    // can slow the program down until it can kill it in the middle.
    std::shared_ptr<std::atomic<int>> m_detailsDelay = std::make_shared<std::atomic<int>>(0);
    // Searches of beta still to fail with the daily quota used up.
    std::shared_ptr<std::atomic<int>> m_betaQuotaFailures = std::make_shared<std::atomic<int>>(0);
    // The quota clock's start (korvelo-cli-testable's KORVELO_TEST_NOW); empty: the machine's.
    QString m_testNow;
};

// One server and one handler for all tests. They only read the two shared counters, which each
// test sets.
void CliHistoryTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    m_server = std::make_unique<TestHttpsServer>();
    // alpha: a1 to a4. beta: b1, a channel, a video that does not exist, b4. gamma: g1 to g3.
    // twenty: m01 to m20.
    QHash<QString, Response> searches;
    // alpha returns four videos.
    searches.insert("alpha", Response::Json(SearchBodyFor({"a1", "a2", "a3", "a4"}, "4000")));
    // beta returns a channel between its videos, which gives no row, and "gone", whose details
    // give none either. beta makes 2 rows.
    searches.insert(
        "beta", Response::Json(SearchBody({SearchElement("b1"),
                                           R"({"kind":"youtube#channel","id":{"channelId":"c"}})",
                                           SearchElement("gone"), SearchElement("b4")},
                                          "300")));
    // gamma gives 3 rows, for 4 + 2 + 3 = 9 rows from the keyword file.
    searches.insert("gamma", Response::Json(SearchBodyFor({"g1", "g2", "g3"}, "20")));
    QList<QByteArray> ids = {"a1", "a2", "a3", "a4", "b1", "b4", "g1", "g2", "g3"};
    QList<QByteArray> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.append(QByteArray("m") + QByteArray::number(i).rightJustified(2, '0'));
    searches.insert("twenty", Response::Json(SearchBodyFor(twenty, "9000")));
    ids.append(twenty);
    QHash<QString, Response> details;
    for (const QByteArray& id : ids)
        details.insert(QString::fromLatin1(id),
                       Response::Json(DetailsBody(VideoJson(
                           id, R"("tags":["x","y"],"categoryId":"10")", FullStatistics))));
    // gone's details answer produces the "Video with ID = gone not exists" line the tests expect
    // on standard error.
    details.insert("gone", Response::Json(DetailsBody(VideoJson("gone"), "0")));
    const auto delay = m_detailsDelay;
    const auto quotaFailures = m_betaQuotaFailures;
    m_server->SetHandler([searches, details, delay,
                          quotaFailures](const TestHttpsServer::Request& request) {
        // A dummy scheme and host let the target be parsed as a URL to read its query.
        const QUrl url = QUrl::fromEncoded("https://host" + request.target);
        const QUrlQuery query(url);
        if (url.path() == QLatin1String("/youtube/v3/search") &&
            query.queryItemValue("q") == QLatin1String("beta") && quotaFailures->load() > 0) {
            quotaFailures->fetch_sub(1);
            return Response::Json(QuotaExceededBody(), 403);
        }
        if (url.path() == QLatin1String("/youtube/v3/search"))
            return searches.value(query.queryItemValue("q"), Response::Json(SearchBody({}, "0")));
        // Looked up by the whole id parameter. A request naming several ids finds no entry and
        // gets 404, so these runs fetch one video per request.
        Response response = details.value(query.queryItemValue("id"), Response::Status(404));
        response.delayMs = delay->load();
        return response;
    });
}

// Resets the shared state a test may have changed, and writes the reference outputs again for this
// test.
void CliHistoryTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY2(ClearProgramFolders(), "run through scripts/build-windows.sh --test, in a Wine "
                                    "prefix of the test's own");
    m_detailsDelay->store(0);
    m_betaQuotaFailures->store(0);
    m_testNow.clear();
    m_timeZone = QStringLiteral("UTC");
    // WriteExpected's own requests are cleared again after it, so the test's counts start from
    // zero.
    m_server->ClearRecords();
    WriteExpected();
    m_server->ClearRecords();
}

QProcessEnvironment CliHistoryTest::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVELO_API_KEY", QString::fromLatin1(Key));
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("LANG", "en_US.UTF-8");
#ifdef Q_OS_WIN
    // The C runtime there, whose local time Qt follows, reads TZ in a form of its own: a name and
    // the hours west of UTC.
    const int hoursWest =
        -QTimeZone(m_timeZone.toUtf8()).offsetFromUtc(QDateTime::currentDateTimeUtc()) / 3600;
    environment.insert("TZ", QStringLiteral("LOC%1").arg(hoursWest));
#else
    environment.insert("TZ", m_timeZone);
#endif
    environment.insert("XDG_DATA_HOME", m_data->path());
    environment.insert("XDG_CONFIG_HOME", m_config->path());
    environment.insert("KORVELO_TEST_API_BASE", m_server->BaseAddress());
    environment.insert("KORVELO_TEST_CA_FILE", m_server->CaFile());
    // Only when a test sets a clock. Otherwise the program keeps the machine's time.
    if (!m_testNow.isEmpty())
        environment.insert("KORVELO_TEST_NOW", m_testNow);
    return environment;
}

Result CliHistoryTest::Run(const QStringList& arguments, const QStringList& wrapper)
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(m_dir->path());
    const Result result = wrapper.isEmpty()
                              ? RunProcess(process, Program, arguments)
                              : RunProcess(process, wrapper.first(),
                                           wrapper.mid(1) + QStringList(Program) + arguments);
    // A run that did not finish is returned as it is, without the key check.
    if (!result.finished)
        return result;
    // The key shows nowhere: not in what the program says, not in the history.
    for (const QByteArray& bytes : {result.out, result.err, ReadAll(HistoryFileName()),
                                    ReadAll(HistoryFileName() + QStringLiteral("-wal"))})
        m_keyShown = m_keyShown || bytes.contains(Key);
    return result;
}

QProcess* CliHistoryTest::Start(const QStringList& arguments)
{
    auto* process = new QProcess(this);
    process->setProcessEnvironment(Environment());
    process->setWorkingDirectory(m_dir->path());
    process->start(Program, arguments);
    process->waitForStarted(10000);
    process->closeWriteChannel();
    return process;
}

QString CliHistoryTest::KeywordFile()
{
    const QString fileName = Path(QStringLiteral("keywords.txt"));
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("alpha\n\n  Beta \t\ngamma\n");
    return fileName;
}

// Each test starts by recording what an uninterrupted run writes, without history, for the handler
// above.
void CliHistoryTest::WriteExpected()
{
    const Result result =
        Run(QStringList({"search", "--no-history", "--keywords", KeywordFile()}) + Outputs);
    QCOMPARE(result.exitCode, 0);
    for (const QString& extension : QStringList{"kvo", "csv", "html"}) {
        m_expected.insert(extension, ReadAll(Path("out." + extension)));
        QFile::remove(Path("out." + extension));
    }
    // Five lines ahead of the row count, the count line, and nine rows: 15 lines.
    QCOMPARE(Lines(Expected("kvo")).size(), 1 + 4 + 1 + 9);
    // --no-history does not create the history file.
    QVERIFY(!QFileInfo::exists(HistoryFileName()));
}

int CliHistoryTest::SearchesFor(const QByteArray& keyword) const
{
    int count = 0;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        count += request.target.startsWith("/youtube/v3/search?") &&
                 request.target.contains("&q=" + keyword + "&");
    return count;
}

void CliHistoryTest::killedRunIsInterruptedExportsAndResumes()
{
    // Each video's details take a while, so the kill lands in the middle of the run.
    m_detailsDelay->store(150);
    QProcess* process = Start(QStringList({"search", "--keywords", KeywordFile()}) + Outputs);
    qint64 rowsAtKill = 0;
    QElapsedTimer timer;
    timer.start();
    // A fresh connection on each pass, once the program has made the file. It waits until at least
    // 5 rows are kept, up to 60 s.
    while (timer.elapsed() < 60000) {
        if (QFileInfo::exists(HistoryFileName())) {
            HistoryFile history(HistoryFileName());
            rowsAtKill = history.Count(QStringLiteral("SELECT COUNT(*) FROM rows"));
        }
        if (rowsAtKill >= 5)
            break;
        QThread::msleep(20);
    }
    QVERIFY2(rowsAtKill >= 5, "the run kept no rows");
    process->kill();
    QVERIFY(process->waitForFinished(10000));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    // The outputs are written only when the run ends, so the killed run left none.
    QVERIFY(!QFileInfo::exists(Path("out.kvo")));
    // The requests the killed process sent, used to find a search whose answer it never got.
    const QList<TestHttpsServer::Request> beforeKill = m_server->Requests();
    m_detailsDelay->store(0);

    const Result list = Run({"history", "list"});
    QCOMPARE(list.exitCode, 0);
    const QList<QByteArray> fields = list.out.trimmed().split('\t');
    // Id, start time, source, keywords, row count and state.
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[5], QByteArray("interrupted"));
    const qint64 kept = fields[4].toLongLong();
    // Rows are only added while the run goes on, so the count is at least what the test saw before
    // the kill.
    QVERIFY2(kept >= rowsAtKill, fields[4].constData());

    // Every row whose details answer was taken in was kept (the one being read at the kill may
    // be missing): the history's answered details requests, less at most one.
    {
        HistoryFile history(HistoryFileName());
        // gone's details are answered but give no row, so they are left out of the count.
        const qint64 answered = history.Count(
            QStringLiteral("SELECT COUNT(*) FROM requests WHERE kind = 'details' AND status = "
                           "200 AND subject != 'gone'"));
        QVERIFY2(kept == answered || kept == answered - 1,
                 qPrintable(QStringLiteral("%1 rows, %2 answered").arg(kept).arg(answered)));
    }

    // The export holds the kept rows, byte for byte as an uninterrupted run writes them.
    const Result exported = Run({"history", "export", "last", "--output", "part.kvo", "--output",
                                 "part.csv", "--output", "part.html"});
    QCOMPARE(exported.exitCode, 0);
    const QList<QByteArray> whole = Lines(Expected("kvo"));
    const QList<QByteArray> part = Lines(ReadAll(Path("part.kvo")));
    // The five lines ahead, the count line, then the kept rows. The count line holds the kept
    // count, not the whole run's 9.
    QCOMPARE(part.size(), 1 + 4 + 1 + kept);
    QCOMPARE(part.mid(0, 5), whole.mid(0, 5));
    QCOMPARE(part[5], QByteArray::number(kept) + '\r');
    // The kept rows are the first rows of the whole run, in the same order and the same bytes.
    QCOMPARE(part.mid(6), whole.mid(6, kept));
    const QList<QByteArray> csv = Lines(ReadAll(Path("part.csv")));
    QCOMPARE(csv, Lines(Expected("csv")).mid(0, 1 + kept));
    const QByteArray html = ReadAll(Path("part.html"));
    QCOMPARE(html.count("<tr>"), kept);
    // Everything before the table's end is a prefix of the whole run's HTML.
    QVERIFY(Expected("html").startsWith(html.left(html.indexOf("</table>"))));

    // The resume completes to the files an uninterrupted run writes, spending no search twice.
    const Result resumed = Run(QStringList({"search", "--resume", "last"}) + Outputs);
    QCOMPARE(resumed.exitCode, 0);
    // A video that does not exist is fetched again when the kill fell within its keyword.
    QVERIFY2(resumed.err.isEmpty() || resumed.err == "Video with ID = gone not exists\n",
             resumed.err.constData());
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QCOMPARE(ReadAll(Path("out." + extension)), Expected(extension));
    // A search whose answer never arrived before the kill is sent again; no other.
    QByteArray unanswered;
    // If the last request before the kill was a search, its answer was never kept, and the resume
    // must ask it again.
    if (!beforeKill.isEmpty() && beforeKill.last().target.startsWith("/youtube/v3/search?"))
        unanswered = QUrlQuery(QUrl::fromEncoded("https://h" + beforeKill.last().target))
                         .queryItemValue("q")
                         .toUtf8();
    for (const QByteArray keyword : {"alpha", "beta", "gamma"})
        QCOMPARE(SearchesFor(keyword), keyword == unanswered ? 2 : 1);

    const Result after = Run({"history", "list"});
    QVERIFY2(after.out.endsWith("\t9\tcompleted\n"), after.out.constData());
    // A single line: the resume finished the interrupted run instead of adding a new one.
    QCOMPARE(after.out.count('\n'), 1);
}

void CliHistoryTest::resumeKilledWithinItsKeywordKeepsIt_data()
{
    QTest::addColumn<int>("kills");
    QTest::newRow("killed, resumed and killed again") << 2;
    QTest::newRow("three kills") << 3;
}

void CliHistoryTest::resumeKilledWithinItsKeywordKeepsIt()
{
    QFETCH(int, kills);
    // Keyword 2 has twenty videos: 4 rows before it, 20 of its own, 3 after it.
    const QString keywords = Path(QStringLiteral("twenty.txt"));
    {
        QFile file(keywords);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("alpha\ntwenty\ngamma\n");
    }
    QCOMPARE(
        Run(QStringList({"search", "--no-history", "--keywords", keywords}) + Outputs).exitCode, 0);
    QHash<QString, QByteArray> expected;
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        expected.insert(extension, ReadAll(Path("out." + extension)));
    // 32 lines for 27 rows: alpha's 4, twenty's 20 and gamma's 3.
    QCOMPARE(Lines(expected.value("kvo")).size(), 1 + 3 + 1 + 27);
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QFile::remove(Path("out." + extension));
    m_server->ClearRecords();

    // No file yet counts as no rows. Each call opens a new connection and closes it.
    const auto rowsKept = [this] {
        if (!QFileInfo::exists(HistoryFileName()))
            return qint64(0);
        return HistoryFile(HistoryFileName()).Count(QStringLiteral("SELECT COUNT(*) FROM rows"));
    };
    // The first kill lands at keyword 2's fifth video, each later one a few videos on, all
    // before keyword 2 ends.
    m_detailsDelay->store(150);
    for (int kill = 0; kill < kills; ++kill) {
        QProcess* process = Start(QStringList({"search"}) +
                                  (kill == 0 ? QStringList({"--keywords", keywords})
                                             : QStringList({"--resume", "last"})) +
                                  Outputs);
        // 9, 12 and 15 rows: 4 are alpha's, so the kills fall at twenty's fifth, eighth and
        // eleventh video.
        const qint64 target = 4 + 5 + 3 * kill;
        QElapsedTimer timer;
        timer.start();
        while (rowsKept() < target && timer.elapsed() < 60000)
            QThread::msleep(20);
        process->kill();
        QVERIFY(process->waitForFinished(10000));
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        const qint64 rows = rowsKept();
        // Fewer than 4 + 20 rows means twenty had not ended, so each kill fell inside that
        // keyword.
        QVERIFY2(rows >= target && rows < 4 + 20, qPrintable(QString::number(rows)));
        // Still one search for twenty after every kill: each resume goes on from the search answer
        // the history kept.
        QCOMPARE(SearchesFor("twenty"), 1);
    }
    m_detailsDelay->store(0);

    // The last resume completes the run once: no row twice, no search sent again.
    const Result resumed = Run(QStringList({"search", "--resume", "last"}) + Outputs);
    QCOMPARE(resumed.exitCode, 0);
    // Nothing on standard error: no gone video among these keywords, and no row or request failed.
    QCOMPARE(resumed.err, QByteArray());
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QCOMPARE(ReadAll(Path("out." + extension)), expected.value(extension));
    for (const QByteArray keyword : {"alpha", "twenty", "gamma"})
        QCOMPARE(SearchesFor(keyword), 1);
    HistoryFile history(HistoryFileName());
    QCOMPARE(history.Count(QStringLiteral("SELECT COUNT(*) FROM rows")), 27);
    // 27 distinct ranks among 27 rows: no rank was written twice across the kills.
    QCOMPARE(history.Count(QStringLiteral("SELECT COUNT(DISTINCT \"rank\") FROM rows")), 27);
    // One kept answer for each of the three keywords' searches.
    QCOMPARE(history.Count(QStringLiteral("SELECT COUNT(*) FROM searches WHERE status = 200 AND "
                                          "body IS NOT NULL")),
             3);
    const Result list = Run({"history", "list"});
    QVERIFY2(list.out.endsWith("\t27\tcompleted\n"), list.out.constData());
}

void CliHistoryTest::listShowsRunsNewestFirst()
{
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    QFile keywords(Path("two.txt"));
    QVERIFY(keywords.open(QIODevice::WriteOnly));
    // CRLF line ends, a leading tab and a tab inside "Tab here".
    keywords.write("gamma\r\n\tTab\there\r\n");
    keywords.close();
    QCOMPARE(Run({"search", "--keywords", Path("two.txt"), "--output", "two.csv"}).exitCode, 0);

    const Result list = Run({"history", "list"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.err, QByteArray());
    const QList<QByteArray> lines = list.out.split('\n');
    // Two lines, each ending in a newline, split into three pieces, the last empty.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QByteArray());
    // A time with either Z or an offset from UTC.
    const QString time =
        QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)");
    // A tab inside a keyword is shown escaped, so the line keeps its six fields.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^2\\t%1\\tcli\\tgamma; Tab\\\\x09here\\t3\\tcompleted$").arg(time))
                 .match(QString::fromUtf8(lines[0]))
                 .hasMatch(),
             lines[0].constData());
    // The older run is listed second, with its keywords as trimmed and its 9 rows.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^1\\t%1\\tcli\\talpha; Beta; gamma\\t9\\tcompleted$").arg(time))
                 .match(QString::fromUtf8(lines[1]))
                 .hasMatch(),
             lines[1].constData());
}

void CliHistoryTest::exportIsByteIdentical()
{
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    const Result exported =
        Run({"history", "export", "1", "--output", "e.kvo", "-o", "e.csv", "--output", "e.html"});
    QCOMPARE(exported.exitCode, 0);
    // A successful export prints nothing on either channel.
    QCOMPARE(exported.out + exported.err, QByteArray());
    QCOMPARE(ReadAll(Path("e.kvo")), Expected("kvo"));
    QCOMPARE(ReadAll(Path("e.csv")), Expected("csv"));
    QCOMPARE(ReadAll(Path("e.html")), Expected("html"));

    // Sorted as convert sorts.
    QCOMPARE(Run({"history", "export", "last", "--output", "sorted.csv", "--sort", "Views",
                  "--sort", "Title"})
                 .exitCode,
             0);
    QCOMPARE(Run({"convert", "out.kvo", "--output", "converted.csv", "--sort", "Views", "--sort",
                  "Title"})
                 .exitCode,
             0);
    QCOMPARE(ReadAll(Path("sorted.csv")), ReadAll(Path("converted.csv")));
}

void CliHistoryTest::exportWritesIdeasWithKeptTags()
{
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    const QByteArray bom("\xEF\xBB\xBF");
    // The CSV starts with the UTF-8 byte order mark, then a header row in CRLF form.
    const QByteArray header = "\"Idea\",\"Videos\",\"Keywords\",\"Views\",\"Source\"\r\n";

    // Every video is tagged x and y; its title ("Title of <id>") is its own.
    const Result exported =
        Run({"history", "export", "last", "--ideas", "i.csv", "--ideas", "i.html", "-o", "e.csv"});
    QCOMPARE(exported.out + exported.err, QByteArray());
    QCOMPARE(exported.exitCode, 0);
    // Every one of the 9 videos carries x and y, so each tag has 9 videos over the 3 keywords.
    QCOMPARE(ReadAll(Path("i.csv")), bom + header +
                                         "\"x\",\"9\",\"3\",\"13500\",\"tag\"\r\n"
                                         "\"y\",\"9\",\"3\",\"13500\",\"tag\"\r\n");
    QVERIFY(ReadAll(Path("i.html")).contains("<td>y</td>"));
    QCOMPARE(ReadAll(Path("e.csv")), Expected("csv"));

    // The ideas alone are enough; the project file of the same run keeps no tags.
    QCOMPARE(Run({"history", "export", "1", "--ideas", "alone.csv"}).exitCode, 0);
    QCOMPARE(ReadAll(Path("alone.csv")), ReadAll(Path("i.csv")));
    // The ideas from the project file have only the header, so the tags come from the history
    // alone.
    const Result fromProject = Run({"ideas", "out.kvo", "-o", "project.csv"});
    QCOMPARE(fromProject.exitCode, 0);
    QCOMPARE(ReadAll(Path("project.csv")), bom + header);
}

void CliHistoryTest::exportWritesSummaryAsOfFetchDay_data()
{
    // Days are counted from five days ago, so that the retention keeps every row.
    QTest::addColumn<QString>("timeZone");
    // Every day column is counted from base, which is five days before today.
    QTest::addColumn<int>("arrivedDay");      // every row's arrival day
    QTest::addColumn<QString>("arrivedTime"); // and time (UTC)
    QTest::addColumn<int>("latePosition");    // the row that arrived later
    QTest::addColumn<int>("lateDay");
    QTest::addColumn<QString>("lateTime");
    QTest::addColumn<int>("fetchDay");

    // Every row arrives at day -2, noon. Only position 8 arrives at day 0, so the fetch day is 0.
    QTest::newRow("the newest row's day") << QStringLiteral("UTC") << -2 << QStringLiteral("12:00")
                                          << 8 << 0 << QStringLiteral("12:00") << 0;
    // Position 0 arrives at day -1, 23:59:59.999, later than all the others. The fetch day follows
    // the newest time, not the last position.
    QTest::newRow("newest by time, not by position")
        << QStringLiteral("UTC") << -2 << QStringLiteral("12:00") << 0 << -1
        << QStringLiteral("23:59:59.999") << -1;
    // 20:00 UTC is 05:00 the next morning in Tokyo.
    QTest::newRow("the local date") << QStringLiteral("Asia/Tokyo") << -1 << QStringLiteral("20:00")
                                    << 4 << 0 << QStringLiteral("20:00") << 1;
}

void CliHistoryTest::exportWritesSummaryAsOfFetchDay()
{
    QFETCH(QString, timeZone);
    QFETCH(int, arrivedDay);
    QFETCH(QString, arrivedTime);
    QFETCH(int, latePosition);
    QFETCH(int, lateDay);
    QFETCH(QString, lateTime);
    QFETCH(int, fetchDay);

    const QDate base = QDateTime::currentDateTimeUtc().date().addDays(-5);
    // The UTC time with milliseconds, in the form the history stores arrival times.
    const auto timeText = [&](int day, const QString& time) {
        return QDateTime(base.addDays(day), QTime::fromString(time, Qt::ISODateWithMs), Qt::UTC)
            .toString(Qt::ISODateWithMs);
    };
    const QDate asOf = base.addDays(fetchDay);

    // Set before the run, so the program itself runs in this time zone.
    m_timeZone = timeZone;
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    {
        HistoryFile history(HistoryFileName());
        // First every row, then one row by position. After this the rows hold exactly two arrival
        // times.
        history.Exec(QStringLiteral("UPDATE rows SET arrived = '%1'")
                         .arg(timeText(arrivedDay, arrivedTime)));
        history.Exec(QStringLiteral("UPDATE rows SET arrived = '%1' WHERE position = %2")
                         .arg(timeText(lateDay, lateTime))
                         .arg(latePosition));
        // Exactly two arrival times, so the second update did find a row at that position.
        QCOMPARE(history.Count(QStringLiteral("SELECT COUNT(DISTINCT arrived) FROM rows")), 2);
    }

    // --summary alone is enough.
    const QStringList forms = {"csv", "html", "svg"};
    QStringList arguments = {"history", "export", "last"};
    for (const QString& form : forms)
        arguments << "--summary"
                  << "run." + form;
    const Result exported = Run(arguments);
    QCOMPARE(exported.out + exported.err, QByteArray());
    QCOMPARE(exported.exitCode, 0);

    // Byte for byte the summary of the run's project file as of the fetch day, and not of the
    // day before.
    const auto summarize = [&](const QDate& day, const QString& prefix) {
        QStringList summary = {"summary", "out.kvo", "--as-of", day.toString(Qt::ISODate)};
        for (const QString& form : forms)
            summary << "-o" << prefix + form;
        return Run(summary).exitCode;
    };
    QCOMPARE(summarize(asOf, "project."), 0);
    QCOMPARE(summarize(asOf.addDays(-1), "before."), 0);
    for (const QString& form : forms) {
        const QByteArray bytes = ReadAll(Path("run." + form));
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(bytes, ReadAll(Path("project." + form)));
    }
    // The day before gives a different summary, so matching the fetch day is a real check.
    QVERIFY(ReadAll(Path("run.csv")) != ReadAll(Path("before.csv")));

    // With outputs and a sort, the summary follows the sorted rows, as summary of the sorted
    // project file does.
    const Result both = Run({"history", "export", "1", "--output", "sorted.kvo", "--sort", "Views",
                             "--summary", "sorted.csv"});
    QCOMPARE(both.exitCode, 0);
    QCOMPARE(
        Run({"summary", "sorted.kvo", "-o", "expected.csv", "--as-of", asOf.toString(Qt::ISODate)})
            .exitCode,
        0);
    QCOMPARE(ReadAll(Path("sorted.csv")), ReadAll(Path("expected.csv")));
}

void CliHistoryTest::unknownRun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");

    // A history holding only run 1 asks for run 7.
    const QByteArray noRun = "There is no run 7 in the history.\n";
    QTest::newRow("export") << QStringList({"history", "export", "7", "--output", "x.kvo"})
                            << noRun;
    QTest::newRow("delete") << QStringList({"history", "delete", "7"}) << noRun;
    QTest::newRow("resume") << QStringList({"search", "--resume", "7", "--output", "x.kvo"})
                            << noRun;
    QTest::newRow("last of an empty history")
        << QStringList({"history", "export", "last", "--output", "x.kvo"})
        << QByteArray("The history holds no runs.\n");
}

void CliHistoryTest::unknownRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);
    // Every case except the empty history first makes run 1.
    if (!err.contains("no runs"))
        QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    const Result result = Run(arguments);
    // Exit code 2, that exact message, and no output file written.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.err, err);
    QVERIFY(!QFileInfo::exists(Path("x.kvo")));
}

void CliHistoryTest::deleteAndPrune()
{
    // Three runs with ids 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    QCOMPARE(Run({"history", "delete", "2"}).exitCode, 0);
    Result list = Run({"history", "list"});
    QCOMPARE(list.out.count('\n'), 2);
    // The list is newest first: run 3, then run 1, with run 2 gone.
    QVERIFY(list.out.startsWith("3\t"));
    QVERIFY(list.out.contains("\n1\t"));
    {
        HistoryFile history(HistoryFileName());
        // Deleting a run takes its rows and its requests along.
        QCOMPARE(history.Count("SELECT COUNT(*) FROM rows WHERE run = 2"), 0);
        QCOMPARE(history.Count("SELECT COUNT(*) FROM requests WHERE run = 2"), 0);
        const QString old =
            QDateTime::currentDateTimeUtc().addDays(-12).toString(Qt::ISODateWithMs);
        // Moves run 1's start 12 days back, past the prune limit of 10.
        history.Exec(QStringLiteral("UPDATE runs SET started = '%1' WHERE id = 1").arg(old));
    }
    const Result pruned = Run({"history", "prune", "--older-than", "10"});
    QCOMPARE(pruned.exitCode, 0);
    // Only run 1 is old enough. Run 3 started moments ago.
    QCOMPARE(pruned.out, QByteArray("1 run deleted.\n"));
    list = Run({"history", "list"});
    QCOMPARE(list.out.count('\n'), 1);
    QVERIFY(list.out.startsWith("3\t"));
    // A limit of 0 days takes run 3 as well, leaving an empty list.
    QCOMPARE(Run({"history", "prune", "--older-than", "0"}).out, QByteArray("1 run deleted.\n"));
    QCOMPARE(Run({"history", "list"}).out, QByteArray());
}

void CliHistoryTest::noHistoryKeepsNothing()
{
    // Even a list makes the history file.
    QCOMPARE(Run({"history", "list"}).exitCode, 0);
    QVERIFY(QFileInfo::exists(HistoryFileName()));
    QCOMPARE(Run(QStringList({"search", "--no-history", "--keywords", KeywordFile()}) + Outputs)
                 .exitCode,
             0);
    // A --no-history run keeps nothing in it.
    QCOMPARE(Run({"history", "list"}).out, QByteArray());
}

void CliHistoryTest::unusableHistoryNeverStopsTheRun_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("warning");
    // One warning, before the run's own message.
    const QString Message = QStringLiteral("Video with ID = gone not exists\\n$");

    QTest::newRow("read-only data folder")
        << QStringLiteral("read-only")
        << QStringLiteral("^The research history is off: .* cannot be created \\(.*\\)\\. "
                          "Searches run as usual but are not kept\\.\\n") +
               Message;
    QTest::newRow("damaged file")
        << QStringLiteral("damaged")
        << QStringLiteral("^The research history file \".*history\\.sqlite\" was damaged\\. It "
                          "was moved to \".*history\\.sqlite\\.corrupt-\\d{8}-\\d{6}\" and a new "
                          "one is started\\.\\n") +
               Message;
    const QString notRegular =
        QStringLiteral("^The research history is off: \".*history\\.sqlite\" is not a regular "
                       "file\\. Searches run as usual but are not kept\\.\\n") +
        Message;
#ifndef Q_OS_WIN
    // A symbolic link to /dev/null takes the history file's place.
    QTest::newRow("a link to /dev/null") << QStringLiteral("device link") << notRegular;
#endif
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << notRegular;
    QTest::newRow("locked by another program")
        << QStringLiteral("locked")
        << QStringLiteral("^The research history is off: \".*history\\.sqlite\" cannot be used "
                          "\\(another program keeps it locked\\)\\. Searches run as usual but "
                          "are not kept\\.\\n") +
               Message;
}

void CliHistoryTest::unusableHistoryNeverStopsTheRun()
{
    QFETCH(QString, problem);
    QFETCH(QString, warning);

    // The history's folder is created first, so its mode can be changed.
    const QString folder = QFileInfo(HistoryFileName()).path();
    QVERIFY(QDir().mkpath(folder));
    QStringList wrapper;
    std::unique_ptr<HistoryFile> locker;
    if (problem == QLatin1String("read-only")) {
#ifdef Q_OS_WIN
        // Windows keeps no read-only state on a folder (the attribute means "customised" there)
        // and Wine applies no access list: its owner can always write in it.
        QSKIP("no folder its owner cannot write in under Wine");
#endif
#ifdef Q_OS_UNIX
        // Root is not stopped by modes. The program runs instead in a mount namespace where the
        // folder is mounted read-only onto itself.
        if (geteuid() == 0) {
            // Modes do not stop root: a read-only mount of the folder, in a mount namespace of
            // the program's own.
            if (QProcess::execute("unshare", {"--mount", "true"}) != 0)
                QSKIP("root cannot make a read-only folder here (no mount namespace)");
            // sh receives the folder as $0 and the program with its arguments as "$@". It mounts
            // the folder read-only, then replaces itself with the program.
            wrapper = {
                "unshare", "--mount", "sh", "-c", "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
                folder};
        } else {
            // The owner may read and enter the folder but not write in it.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
#else
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
#endif
    } else if (problem == QLatin1String("device link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), HistoryFileName()));
    } else if (problem == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(HistoryFileName()));
    } else if (problem == QLatin1String("damaged")) {
        QFile file(HistoryFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 20000 bytes that cannot be an SQLite database.
        file.write(QByteArray(20000, 'k'));
    } else {
        // A first run makes a usable history. The test's connection then opens a write
        // transaction, which keeps the file locked until locker is reset.
        QCOMPARE(Run({"history", "list"}).exitCode, 0);
        locker = std::make_unique<HistoryFile>(HistoryFileName());
        locker->Exec(QStringLiteral("BEGIN IMMEDIATE"));
        locker->Exec(QStringLiteral("DELETE FROM runs"));
    }

    // Taken before the run, so a change to /dev/null's mode can be detected.
    const QFileDevice::Permissions deviceMode = QFile::permissions(QStringLiteral("/dev/null"));
    const Result result =
        Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs, wrapper);
    // Nothing is done through a link: the device keeps its mode and gets no journal beside it.
    const QFileDevice::Permissions deviceModeAfter =
        QFile::permissions(QStringLiteral("/dev/null"));
    // Restored before the check, so a failure does not leave /dev/null changed.
    if (deviceModeAfter != deviceMode)
        QFile::setPermissions(QStringLiteral("/dev/null"), deviceMode);
    QCOMPARE(deviceModeAfter, deviceMode);
    if (problem == QLatin1String("folder"))
        QVERIFY(QFileInfo(HistoryFileName()).isDir());
    if (problem == QLatin1String("device link")) {
        for (const char* side : {"-journal", "-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(QStringLiteral("/dev/null") + QLatin1String(side)));
        QVERIFY(QFileInfo(HistoryFileName()).isSymLink());
    }
    // The folder is made writable again so the temporary folder can be removed.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The transaction is released only after the run, which has found the file locked.
    locker.reset();
    QCOMPARE(result.exitCode, 0);
    // Whatever happened to the history, the outputs match a run without history byte for byte.
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QCOMPARE(ReadAll(Path("out." + extension)), Expected(extension));
    QVERIFY2(QRegularExpression(warning).match(QString::fromUtf8(result.err)).hasMatch(),
             result.err.constData());
}

void CliHistoryTest::retentionAtStart()
{
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile()}) + Outputs).exitCode, 0);
    {
        HistoryFile history(HistoryFileName());
        // 31 days back for run 1's start, rows and requests alike.
        const QString old =
            QDateTime::currentDateTimeUtc().addDays(-31).toString(Qt::ISODateWithMs);
        history.Exec(QStringLiteral("UPDATE runs SET started = '%1' WHERE id = 1").arg(old));
        history.Exec(QStringLiteral("UPDATE rows SET arrived = '%1' WHERE run = 1").arg(old));
        history.Exec(QStringLiteral("UPDATE requests SET sent = '%1' WHERE run = 1").arg(old));
    }
    // A longer limit in the settings keeps the old run.
    ProgramSettings(m_config->path())->setValue(QStringLiteral("History/RetentionDays"), 40);
    // A limit of 40 days keeps the 31-day-old run, so both runs are listed.
    QCOMPARE(Run({"history", "list"}).out.count('\n'), 2);
    ProgramSettings(m_config->path())->remove(QStringLiteral("History/RetentionDays"));
    // Without the setting the old run is gone when the next command starts, even though that
    // command is only a list.
    const Result list = Run({"history", "list"});
    QCOMPARE(list.out.count('\n'), 1);
    QVERIFY(list.out.startsWith("2\t"));
    HistoryFile history(HistoryFileName());
    QCOMPARE(history.Count("SELECT COUNT(*) FROM rows WHERE run = 1"), 0);
    // Run 2's 9 rows are all still there.
    QCOMPARE(history.Count("SELECT COUNT(*) FROM rows"), 9);
}

void CliHistoryTest::waitForResetGoesOnWithTheRun_data()
{
    QTest::addColumn<bool>("quotaAtSearch");
    QTest::addColumn<int>("searchesPerDay");
    QTest::addColumn<bool>("noHistory");
    QTest::newRow("quota used up at a search") << true << 100 << false;
    QTest::newRow("quota used up, kept nowhere") << true << 100 << true;
    QTest::newRow("too few searches left") << false << 2 << false;
}

void CliHistoryTest::waitForResetGoesOnWithTheRun()
{
    QFETCH(bool, quotaAtSearch);
    QFETCH(int, searchesPerDay);
    QFETCH(bool, noHistory);
    ProgramSettings(m_config->path())
        ->setValue(QStringLiteral("Quota/SearchesPerDay"), searchesPerDay);
    // In the first two rows beta's first search fails with the quota used up. In the third, 2
    // searches a day are too few for 3 keywords.
    m_betaQuotaFailures->store(quotaAtSearch ? 1 : 0);
    // Noon UTC: the next midnight Pacific (daylight) Time is 07:00 UTC the next day. The clock
    // moves only when waited on.
    m_testNow = QStringLiteral("2024-06-01T12:00:00Z");
    QStringList arguments{"search",           "--keywords",   KeywordFile(),
                          "--wait-for-reset", "--on-failure", "stop"};
    if (noHistory)
        arguments.append("--no-history");
    const Result result = Run(arguments + Outputs);
    QCOMPARE(result.exitCode, 0);
    // Only the wait line and the gone line: no other warning on either path.
    QCOMPARE(result.err, QByteArray("Waiting until 2024-06-02 07:00 for the daily quota to reset "
                                    "(midnight Pacific Time).\nVideo with ID = gone not exists\n"));
    // The same rows as a run that never waited.
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QCOMPARE(ReadAll(Path("out." + extension)), Expected(extension));
    // A beta search that failed on the quota is sent again after the wait. alpha's is never
    // repeated.
    QCOMPARE(SearchesFor("beta"), quotaAtSearch ? 2 : 1);
    QCOMPARE(SearchesFor("alpha"), 1);
    if (!noHistory) {
        // One run, gone on with in its own record.
        const Result list = Run({"history", "list"});
        QCOMPARE(list.out.count('\n'), 1);
        QVERIFY2(list.out.endsWith("\t9\tcompleted\n"), list.out.constData());
    }

    // Without the flag nothing changes: the warning, no wait.
    if (!quotaAtSearch) {
        const Result plain =
            Run(QStringList({"search", "--keywords", KeywordFile(), "--no-history"}) + Outputs);
        QCOMPARE(plain.exitCode, 0);
        QVERIFY(!plain.err.contains("Waiting"));
        QVERIFY(plain.err.contains("searches"));
    }
}

void CliHistoryTest::interruptWhileWaitingKeepsTheRun_data()
{
    QTest::addColumn<bool>("quotaAtSearch");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("err");    // the program's last line
    QTest::addColumn<QByteArray>("listed"); // the end of the run's line in the history list
#ifdef Q_OS_UNIX
    // Before the first search: last week's outputs stay, the run is kept to resume.
    QTest::newRow("Ctrl+C before the first search")
        << false << int(SIGINT) << QByteArray("Stopped after 0 of 3 keywords.\n")
        << QByteArray("\t0\tstopped\n");
    // beta's search failed with the quota used up: beta was never fetched.
    QTest::newRow("Ctrl+C after the quota ran out at a search")
        << true << int(SIGINT) << QByteArray("Stopped after 1 of 3 keywords.\n")
        << QByteArray("\t4\tstopped\n");
    QTest::newRow("SIGTERM before the first search")
        << false << int(SIGTERM) << QByteArray() << QByteArray();
#endif
}

void CliHistoryTest::interruptWhileWaitingKeepsTheRun()
{
#ifndef Q_OS_UNIX
    QSKIP("signals of Unix");
#else
    QFETCH(bool, quotaAtSearch);
    QFETCH(int, signal);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, listed);
    // The machine's clock: the program really waits, until the signal.
    ProgramSettings(m_config->path())
        ->setValue(QStringLiteral("Quota/SearchesPerDay"), quotaAtSearch ? 100 : 2);
    m_betaQuotaFailures->store(quotaAtSearch ? 1 : 0);
    // Outputs from an earlier run. They show whether this run's outputs replace them.
    const QByteArray lastWeek = "last week's results\n";
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QVERIFY(WriteFile(Path("out." + extension), lastWeek));

    QProcess* process = Start(QStringList({"search", "--keywords", KeywordFile(),
                                           "--wait-for-reset", "--on-failure", "stop"}) +
                              Outputs);
    QByteArray said;
    QElapsedTimer timer;
    timer.start();
    // Reads standard error until the wait message appears, then sends the signal while the program
    // waits.
    while (!said.contains("Waiting until") && timer.elapsed() < 60000) {
        process->waitForReadyRead(100);
        said += process->readAllStandardError();
    }
    QVERIFY2(said.contains("Waiting until"), said.constData());
    // Delivers the row's signal to the process with the POSIX kill call.
    QCOMPARE(::kill(pid_t(process->processId()), signal), 0);
    QVERIFY(process->waitForFinished(20000));
    said += process->readAllStandardError();

    if (signal == SIGTERM) {
        // SIGTERM ends the process as a crash. SIGINT lets it stop with exit code 1 and a last
        // line saying how far it got.
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 1);
        QVERIFY2(said.endsWith("(midnight Pacific Time).\n" + err), said.constData());
    }
    const QByteArray rowsSoFar = quotaAtSearch ? ReadAll(Path("out.kvo")) : QByteArray();
    if (!quotaAtSearch) {
        // No rows: the outputs stay as they were.
        for (const QString& extension : QStringList{"kvo", "csv", "html"})
            QCOMPARE(ReadAll(Path("out." + extension)), lastWeek);
    } else {
        // After SIGINT past alpha, the outputs hold alpha's 4 rows: 1 + 4 + 1 + 4 lines.
        QCOMPARE(Lines(rowsSoFar).size(), 1 + 4 + 1 + 4);
    }
    // The SIGTERM case checks only how the process ended and that no outputs were rewritten.
    if (listed.isEmpty())
        return;

    // Listed as stopped; --resume goes on from where it stood, to the whole run's files.
    const Result list = Run({"history", "list"});
    QCOMPARE(list.out.count('\n'), 1);
    QVERIFY2(list.out.endsWith(listed), list.out.constData());
    // Without the setting the resume need not wait.
    ProgramSettings(m_config->path())->remove(QStringLiteral("Quota/SearchesPerDay"));
    const Result resumed = Run(QStringList({"search", "--resume", "last"}) + Outputs);
    QCOMPARE(resumed.exitCode, 0);
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QCOMPARE(ReadAll(Path("out." + extension)), Expected(extension));
    QCOMPARE(SearchesFor("alpha"), 1);
    // beta's search is sent again only when it failed on the quota. No other search is repeated by
    // the resume.
    QCOMPARE(SearchesFor("beta"), quotaAtSearch ? 2 : 1);
    QCOMPARE(SearchesFor("gamma"), 1);
    const Result after = Run({"history", "list"});
    QVERIFY2(after.out.endsWith("\t9\tcompleted\n"), after.out.constData());
#endif
}

QTEST_GUILESS_MAIN(CliHistoryTest)
#include "tst_CliHistory.moc"
