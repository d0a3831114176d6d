// korvelo-cli search with the deeper search options, as a separate process against the local
// HTTPS server: results per keyword over pages, upload times, length and order reach the server
// in their order, malformed values are usage errors before anything is sent, each keyword's pages
// (running out, a short page, reaching the count with a repeated video) give the rows and details
// requests they should, and a run killed inside its pages resumes to the files an uninterrupted
// run writes without asking a page twice.

#include "CliProcess.h"
#include "FakeApi.h"
#include "TestHttpsServer.h"

#include <QtTest>

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <atomic>

using Response = TestHttpsServer::Response;

namespace {

// Path of the program under test, fixed when the test is built; initTestCase stops every test at
// once if no file is there.
const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);
// Every run that passes these writes the same three files (project, CSV and HTML) in the working
// directory, so a single run can be compared file by file against another.
const QStringList Outputs = {"-o", "out.kvo", "-o", "out.csv", "-o", "out.html"};
// The tail every details request must end with, after its comma-joined ids; DetailsTarget appends
// it, so expected targets match the program's requests character for character.
const QString Details =
    QStringLiteral("&key=Deep-Key&part=snippet,contentDetails,statistics,status");

// A missing or unreadable file reads as empty bytes instead of failing here, so a later comparison
// against expected bytes reports the difference.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "name-first" to "name-last".
QList<QByteArray> Ids(const QByteArray& name, int first, int last)
{
    // Both ends are included: Ids("out", 0, 49) gives the 50 ids out-0 to out-49. If first is
    // greater than last the list is empty.
    QList<QByteArray> ids;
    for (int i = first; i <= last; ++i)
        ids.append(name + '-' + QByteArray::number(i));
    return ids;
}

QString Joined(const QList<QByteArray>& ids)
{
    // The comma-joined form is the id parameter of a details request, such as "out-0,out-1".
    return QString::fromLatin1(ids.join(','));
}

// Asked for 120 results each. out: 80 in two pages, the second without a token (the pages run
// out). short: a page of 48 with a token (the API's pages are not always full), then a last page
// asked for the 22 left. full: its second page repeats full-3, so the last page is asked for 21
// and the keyword reaches 120 with its token unused. Every video exists.
FakeApi PagedApi()
{
    // Each keyword's first page is stored under the keyword alone, and each later page under
    // "keyword#token", using the token the page before returned. This is the chain of pages that
    // pagesOfEachKeyword and the resume test expect the program to walk.
    FakeApi api;
    // The token holds '/', '+' and '=', so the program must percent-encode it. That is why the
    // expected target asks for "tok%2Fout%2B1%3D".
    api.searches.insert("out", SearchPageFor(Ids("out", 0, 49), "tok/out+1=", "80"));
    api.searches.insert("out#tok/out+1=", SearchPageFor(Ids("out", 50, 79), {}, "80"));
    api.searches.insert("short", SearchPageFor(Ids("short", 0, 49), "S2", "900"));
    // Only 48 ids (50 to 97), yet a next token is given. After two pages short has 98 results, so
    // its third page asks for 120 - 98 = 22.
    api.searches.insert("short#S2", SearchPageFor(Ids("short", 50, 97), "S3", "900"));
    // Exactly the 22 ids 98 to 119. This brings short to 120, so its S4 token is never asked for.
    api.searches.insert("short#S3", SearchPageFor(Ids("short", 98, 119), "S4", "900"));
    api.searches.insert("full", SearchPageFor(Ids("full", 0, 49), "F2", "5000"));
    // 19 ids (50 to 68), then full-3 again, then 30 ids (69 to 98): a page of 50 items with only
    // 49 new. That makes 99 in all, so the third page asks for 21.
    api.searches.insert("full#F2", SearchPageFor(Ids("full", 50, 68) + QList<QByteArray>{"full-3"} +
                                                     Ids("full", 69, 98),
                                                 "F3", "5000"));
    // The 21 ids 99 to 119 bring full to exactly 120, leaving the F4 token unused.
    api.searches.insert("full#F3", SearchPageFor(Ids("full", 99, 119), "F4", "5000"));
    // Every id from 0 to 119 of each keyword gets a video, even out-80 to out-119, which no page
    // returns. The channelId is set per keyword.
    for (const QByteArray& name : {QByteArray("out"), QByteArray("short"), QByteArray("full")}) {
        for (const QByteArray& id : Ids(name, 0, 119))
            api.videos.insert(QString::fromLatin1(id),
                              VideoJson(id, R"("channelId":"UC-)" + name + R"(")", FullStatistics));
    }
    return api;
}

// The exact target the program must send. The parameters are compared as one string, so their
// order matters. A given token must already be percent-encoded and goes last.
QString SearchTarget(const QString& keyword, int maxResults, const QString& pageToken = {})
{
    return QStringLiteral("/youtube/v3/search?key=Deep-Key&part=snippet&q=%1&maxResults=%2&"
                          "type=video")
               .arg(keyword)
               .arg(maxResults) +
           (pageToken.isEmpty() ? QString() : QStringLiteral("&pageToken=") + pageToken);
}

// The target of one details request for the ids given, in the order given.
QString DetailsTarget(const QList<QByteArray>& ids)
{
    return QStringLiteral("/youtube/v3/videos?id=") + Joined(ids) + Details;
}

} // namespace

// Each test runs the program as its own process, against one HTTPS server shared by all tests,
// with working, data and config folders made fresh for every test.
class CliDeeperSearchesTest : public QObject
{
    Q_OBJECT

private slots:
    // One server serves the whole test case. Only its handler and its record of requests change
    // between tests.
    void initTestCase();
    // Fresh temporary folders for each test, so no project file, history or setting from an
    // earlier test is seen.
    void init();

    void optionsReachTheServer_data();
    void optionsReachTheServer();
    void daysCountBackFromTheRunsStart();
    void usageErrors_data();
    void usageErrors();
    void pagesOfEachKeyword();
    void bothDetailsModesWriteTheSameFiles();
    void resumeAcrossPagesAfterKills();

private:
    QProcessEnvironment Environment() const;
    Result Run(const QStringList& arguments);
    QProcess* Start(const QStringList& arguments);
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QString KeywordFile(const QByteArray& text = "Out\nshort\n\nfull\n");
    QStringList Targets() const;
    int TimesAsked(const QString& target) const;

    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_config;
    // The details request of this video waits while it is set, up to 20 s.
    std::shared_ptr<std::atomic<bool>> m_hold = std::make_shared<std::atomic<bool>>(false);
};

void CliDeeperSearchesTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    m_server = std::make_unique<TestHttpsServer>();
}

void CliDeeperSearchesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    // Each test needs the program's own folders cleared first. If they cannot be cleared, the
    // message says how the test must be run.
    QVERIFY2(ClearProgramFolders(), "run through scripts/build-windows.sh --test, in a Wine "
                                    "prefix of the test's own");
    // Clears a hold left set by a test that failed while holding, so no details request of this
    // test waits.
    m_hold->store(false);
    // Puts back the paged API, because optionsReachTheServer and the resume test install handlers
    // of their own.
    m_server->SetHandler(PagedApi().Handler());
    // Targets() then holds only this test's requests.
    m_server->ClearRecords();
}

QProcessEnvironment CliDeeperSearchesTest::Environment() const
{
    // Starts from the caller's environment and overrides only what the runs depend on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The key shows up as key=Deep-Key in every expected target.
    environment.insert("KORVELO_API_KEY", "Deep-Key");
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("LANG", "en_US.UTF-8");
    // UTC keeps dates such as 2024-01-01 meaning midnight UTC in publishedAfter, and the history
    // list printing times in UTC.
    environment.insert("TZ", "UTC");
    // Points the program's data and settings into this test's temporary folders, so the history
    // and ProgramSettings stay per test.
    environment.insert("XDG_DATA_HOME", m_data->path());
    environment.insert("XDG_CONFIG_HOME", m_config->path());
    // Sends the program's API requests to the local server, and has it trust the server's
    // certificate through the CA file.
    environment.insert("KORVELO_TEST_API_BASE", m_server->BaseAddress());
    environment.insert("KORVELO_TEST_CA_FILE", m_server->CaFile());
    // Turns on the korvelo debug category, which carries the "came again" line about the repeated
    // video.
    environment.insert("QT_LOGGING_RULES", "korvelo.debug=true");
    return environment;
}

Result CliDeeperSearchesTest::Run(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(m_dir->path());
    // Blocks until the program ends and returns its exit code, standard output and standard error.
    return RunProcess(process, Program, arguments);
}

QProcess* CliDeeperSearchesTest::Start(const QStringList& arguments)
{
    // Parented to the test object so Qt deletes it with the test object. The caller kills it and
    // waits for it to finish.
    auto* process = new QProcess(this);
    process->setProcessEnvironment(Environment());
    process->setWorkingDirectory(m_dir->path());
    process->start(Program, arguments);
    process->waitForStarted(10000);
    // Anything the program reads from standard input ends at once instead of waiting.
    process->closeWriteChannel();
    return process;
}

QString CliDeeperSearchesTest::KeywordFile(const QByteArray& text)
{
    // Always the same file, keywords.txt in the working directory, rewritten on every call.
    const QString fileName = Path(QStringLiteral("keywords.txt"));
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return fileName;
}

QStringList CliDeeperSearchesTest::Targets() const
{
    QStringList targets;
    // In the order the server recorded them, so comparisons against a list also check the order of
    // requests.
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

int CliDeeperSearchesTest::TimesAsked(const QString& target) const
{
    // Counts only whole-target matches, so a request differing in one parameter is not counted.
    return int(Targets().count(target));
}

void CliDeeperSearchesTest::optionsReachTheServer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("target");

    // The keyword file holds "Cats", yet q=cats is expected: the program sends the keyword in
    // lower case.
    const QString base =
        QStringLiteral("/youtube/v3/search?key=Deep-Key&part=snippet&q=cats&maxResults=");
    // Without options, 20 results and the video type are asked for.
    QTest::newRow("defaults") << QStringList() << base + "20&type=video";
    QTest::newRow("fewer results") << QStringList({"--results", "7"}) << base + "7&type=video";
    QTest::newRow("one page's most") << QStringList({"--results", "50"}) << base + "50&type=video";
    // 500 results ask 50 on the first page, one page's most. The handler's empty page then ends
    // the keyword, so a single request is recorded.
    QTest::newRow("pages") << QStringList({"--results", "500"}) << base + "50&type=video";
    // A date alone becomes midnight UTC of that day.
    QTest::newRow("after a date") << QStringList({"--uploaded-after", "2024-01-01"})
                                  << base + "20&type=video&publishedAfter=2024-01-01T00:00:00Z";
    QTest::newRow("before a leap day")
        << QStringList({"--uploaded-before", "2024-02-29"})
        << base + "20&type=video&publishedBefore=2024-02-29T00:00:00Z";
    QTest::newRow("short") << QStringList({"--length", "short"})
                           << base + "20&type=video&videoDuration=short";
    // "any" for length and "relevance" for order add no parameter at all.
    QTest::newRow("any length") << QStringList({"--length", "any"}) << base + "20&type=video";
    QTest::newRow("long") << QStringList({"--length", "long"})
                          << base + "20&type=video&videoDuration=long";
    QTest::newRow("by views") << QStringList({"--order", "views"})
                              << base + "20&type=video&order=viewCount";
    QTest::newRow("by date") << QStringList({"--order", "date"})
                             << base + "20&type=video&order=date";
    QTest::newRow("by relevance") << QStringList({"--order", "relevance"})
                                  << base + "20&type=video";
    // The options are given in scrambled order, but the query keeps a fixed one: region (sent
    // upper-cased as CA), language, published after, published before, duration, order.
    QTest::newRow("all, in their order")
        << QStringList({"--order", "rating", "--length", "medium", "--uploaded-before",
                        "2025-06-30", "--uploaded-after", "2023-12-31", "--language", "fr",
                        "--region", "ca", "--results", "30"})
        << base + "30&type=video&regionCode=CA&relevanceLanguage=fr&publishedAfter=2023-12-31T00:"
                  "00:00Z&publishedBefore=2025-06-30T00:00:00Z&videoDuration=medium&order=rating";
}

void CliDeeperSearchesTest::optionsReachTheServer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, target);
    FakeApi api;
    // A page with no items but a NEXT token. Only one request is expected, so a page without items
    // ends the keyword.
    api.searches.insert("cats", SearchPageFor({}, "NEXT"));
    m_server->SetHandler(api.Handler());
    const Result result = Run(
        QStringList({"search", "--keywords", KeywordFile("Cats\n"), "-o", "out.csv"}) + arguments);
    QCOMPARE(result.exitCode, 0);
    // A page without items ends the keyword, token or not.
    QCOMPARE(Targets(), QStringList{target});
}

void CliDeeperSearchesTest::daysCountBackFromTheRunsStart()
{
    // The times taken just before and just after the run bracket the time the program resolves
    // "30d" against.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Result result = Run({"search", "--keywords", KeywordFile("Cats\nDogs\n"), "-o", "out.csv",
                               "--uploaded-after", "30d"});
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QCOMPARE(result.exitCode, 0);
    const QStringList targets = Targets();
    // Two keywords give two searches and no details request, since neither search returns a video.
    QCOMPARE(targets.size(), 2);
    const QRegularExpressionMatch match =
        QRegularExpression(
            QStringLiteral("&publishedAfter=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)$"))
            .match(targets[0]);
    QVERIFY2(match.hasMatch(), qPrintable(targets[0]));
    const QDateTime sent = QDateTime::fromString(match.captured(1), Qt::ISODate);
    // The time sent is in whole seconds. If the run starts at 10:00:00.700, "30 days back" is sent
    // as 10:00:00, which is earlier than before - 30 days. The one second of slack allows for that
    // cut.
    QVERIFY2(sent >= before.addDays(-30).addSecs(-1) && sent <= after.addDays(-30),
             qPrintable(match.captured(1)));
    // Every search of the run looks at the same time.
    QVERIFY(targets[1].endsWith(QStringLiteral("&publishedAfter=") + match.captured(1)));

    // The run keeps the time it stood for, and says so.
    const Result list = Run({"history", "list"});
    // The history list shows the resolved time, not "30d": date and time with a space, then UTC.
    QVERIFY2(list.out.contains("\tuploaded after " +
                               sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() +
                               " UTC\n"),
             list.out.constData());
}

void CliDeeperSearchesTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // The shared tail of every --results message, which names the range 1 to 500.
    const QString results = QStringLiteral("is not a number of results: give a whole number from "
                                           "1 to 500");
    QTest::newRow("no results") << QStringList({"--results", "0"}) << "'0' " + results;
    QTest::newRow("too many") << QStringList({"--results", "501"}) << "'501' " + results;
    QTest::newRow("words") << QStringList({"--results", "ten"}) << "'ten' " + results;
    QTest::newRow("negative") << QStringList({"--results", "-5"}) << "'-5' " + results;
    QTest::newRow("no month 13")
        << QStringList({"--uploaded-after", "2024-13-01"})
        << "'2024-13-01' is not a date or a number of days: give a date such as 2024-01-31, or "
           "days such as 30d";
    // Zero days is refused. Only the start of the message is checked.
    QTest::newRow("no day 0") << QStringList({"--uploaded-after", "0d"})
                              << "'0d' is not a date or a number of days";
    QTest::newRow("no 30 February") << QStringList({"--uploaded-before", "2024-02-30"})
                                    << "'2024-02-30' is not a date: give a date such as 2024-01-31";
    // The days form is accepted only for --uploaded-after, so its message offers dates alone.
    QTest::newRow("days before") << QStringList({"--uploaded-before", "30d"})
                                 << "'30d' is not a date: give a date such as 2024-01-31";
    QTest::newRow("wrong way round")
        << QStringList({"--uploaded-after", "2024-05-01", "--uploaded-before", "2024-01-01"})
        << "the uploaded-after date (2024-05-01) must come before the uploaded-before date "
           "(2024-01-01)";
    // Equal dates are refused as well: the after date must come strictly before the before date.
    QTest::newRow("same day")
        << QStringList({"--uploaded-before", "2024-05-01", "--uploaded-after", "2024-05-01"})
        << "the uploaded-after date (2024-05-01) must come before the uploaded-before date "
           "(2024-05-01)";
    QTest::newRow("length") << QStringList({"--length", "huge"})
                            << "'huge' is not a length: give any, short, medium or long";
    QTest::newRow("order") << QStringList({"--order", "random"})
                           << "'random' is not an order: give relevance, date, views or rating";
}

void CliDeeperSearchesTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result =
        Run(QStringList({"search", "--keywords", KeywordFile(), "-o", "out.csv"}) + arguments);
    // Exit code 2 marks a usage error. No request reached the server and no output file was made,
    // so values are checked before anything is sent or written.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QVERIFY(m_server->Requests().isEmpty());
    QVERIFY(!QFileInfo::exists(Path("out.csv")));
}

void CliDeeperSearchesTest::pagesOfEachKeyword()
{
    // Fewer searches left than the run may need: it says how many it may need.
    ProgramSettings(m_config->path())->setValue("Quota/SearchesPerDay", 5);
    // The run asks 120 results for each of out, short and full. "Out" and the blank line in the
    // keyword file show that keywords are lower-cased and empty lines skipped.
    const Result result = Run(QStringList({"search", "--keywords", KeywordFile(), "--results",
                                           "120", "--details", "per-keyword"}) +
                              Outputs);
    QCOMPARE(result.exitCode, 0);
    // The need is planned before any page comes back: 120 results take 3 pages of at most 50,
    // times 3 keywords, makes 9. This is more than the 8 searches actually sent, since out runs
    // out after 2. The exit code stays 0.
    QVERIFY2(result.err.contains("This run needs 9 searches; 5 are left today"),
             result.err.constData());
#ifndef Q_OS_WIN
    // Debug lines reach standard error here; on Windows they go to the debugger's channel.
    QVERIFY2(result.err.contains("Video full-3 came again on page 2 of 'full': skipped"),
             result.err.constData());
#endif

    // Details in search order, 50 ids a request, a full request as soon as its ids are known.
    const QList<QByteArray> fullSecond = Ids("full", 50, 68) + Ids("full", 69, 98);
    // A details request goes out as soon as 50 ids are known. Otherwise the ids wait until the
    // keyword ends. For short, the 48 ids of page 2 wait, page 3 adds 22, then 50 to 99 go
    // together and 100 to 119 last. For full, page 2 gives 49 new ids, and full-99 from page 3
    // completes their request. out's 30 leftover ids go when its pages run out.
    const QStringList expected = {
        SearchTarget("out", 50),
        DetailsTarget(Ids("out", 0, 49)),
        SearchTarget("out", 50, "tok%2Fout%2B1%3D"),
        DetailsTarget(Ids("out", 50, 79)),
        SearchTarget("short", 50),
        DetailsTarget(Ids("short", 0, 49)),
        SearchTarget("short", 50, "S2"),
        SearchTarget("short", 22, "S3"),
        DetailsTarget(Ids("short", 50, 99)),
        DetailsTarget(Ids("short", 100, 119)),
        SearchTarget("full", 50),
        DetailsTarget(Ids("full", 0, 49)),
        SearchTarget("full", 50, "F2"),
        SearchTarget("full", 21, "F3"),
        DetailsTarget(fullSecond + Ids("full", 99, 99)),
        DetailsTarget(Ids("full", 100, 119)),
    };
    QCOMPARE(Targets(), expected);

    // Rows numbered on across pages: each keyword's in its search order, the repeat left out.
    const QList<QByteArray> lines = ReadAll(Path("out.csv")).split('\n');
    // A header line, 80 + 120 + 120 rows, and the empty piece after the final newline: 322 pieces.
    QCOMPARE(lines.size(), 1 + 80 + 120 + 120 + 1);
    QList<QByteArray> order = Ids("out", 0, 79) + Ids("short", 0, 119) + Ids("full", 0, 49) +
                              fullSecond + Ids("full", 99, 119);
    for (int row = 0; row < 320; ++row) {
        const QByteArray& line = lines[1 + row];
        // The row number runs on across keywords. Row 81 is short-0, not a new row 1.
        QVERIFY2(line.startsWith('"' + QByteArray::number(row + 1) + "\","), line.constData());
        QVERIFY2(line.contains("watch?v=" + order[row] + "\","), line.constData());
    }
    const QByteArray project = ReadAll(Path("out.kvo"));
    // The project file reaches full's last video.
    QVERIFY(project.contains("full-119"));

    const Result list = Run({"history", "list"});
    // The history keeps the run's 320 rows, its state and a text of its options.
    QVERIFY2(list.out.endsWith("\t320\tcompleted\tdetails per keyword, 120 results\n"),
             list.out.constData());
}

void CliDeeperSearchesTest::bothDetailsModesWriteTheSameFiles()
{
    // out-60 is unknown to the API in either mode.
    FakeApi api = PagedApi();
    // With out-60 removed, its details fail. --on-failure continue lets the run go on, and it
    // still exits 0.
    api.videos.remove("out-60");
    m_server->SetHandler(api.Handler());
    QHash<QString, QByteArray> perVideo;
    for (const QString& details : {QStringLiteral("per-video"), QStringLiteral("per-keyword")}) {
        // Cleared for each mode, so the counts below cover that mode's run alone.
        m_server->ClearRecords();
        const Result result =
            Run(QStringList({"search", "--keywords", KeywordFile(), "--results", "120", "--details",
                             details, "--on-failure", "continue", "--no-history"}) +
                Outputs);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains("Video with ID = out-60 not exists"), result.err.constData());
        // 2 pages for out, 3 for short, 3 for full, in either mode.
        QCOMPARE(Targets().filter(QStringLiteral("/youtube/v3/search?")).size(), 8);
        // Per video, one request for each of the 320 videos, out-60 included. Per keyword, batches
        // of at most 50: out 50 + 30, short 50 + 50 + 20, full 50 + 50 + 20, making 8.
        QCOMPARE(Targets().filter(QStringLiteral("/youtube/v3/videos?")).size(),
                 details == QLatin1String("per-video") ? 320 : 8);
        for (const QString& name :
             {QStringLiteral("out.kvo"), QStringLiteral("out.csv"), QStringLiteral("out.html")}) {
            const QByteArray bytes = ReadAll(Path(name));
            QVERIFY(!bytes.isEmpty());
            // per-video runs first and records its bytes. per-keyword must then match them
            // exactly.
            if (details == QLatin1String("per-video"))
                perVideo.insert(name, bytes);
            else
                QVERIFY2(bytes == perVideo.value(name), qPrintable(name));
        }
    }
}

void CliDeeperSearchesTest::resumeAcrossPagesAfterKills()
{
    // The files a run without a break writes.
    const QStringList arguments = {"--results", "120", "--order", "views"};
    // The reference files come from a run with no history and no break, in the default details
    // mode, with the same options the interrupted run uses.
    QCOMPARE(Run(QStringList({"search", "--keywords", KeywordFile(), "--no-history"}) + arguments +
                 Outputs)
                 .exitCode,
             0);
    QHash<QString, QByteArray> expected;
    for (const QString& extension : QStringList{"kvo", "csv", "html"}) {
        expected.insert(extension, ReadAll(Path("out." + extension)));
        // Removed, so the files the resumed run leaves must be written by that run.
        QFile::remove(Path("out." + extension));
    }

    // One video's details wait while held: the run is killed there. short-49 is the last video
    // of short's first page (killed between its pages: the second not asked yet); full-99 is
    // the first video of full's third page (killed inside its pages).
    const FakeApi api = PagedApi();
    // A copy of the shared flag for the handler's lambda. It keeps the flag alive for as long as
    // the handler is installed, and the test thread can still change it.
    const std::shared_ptr<std::atomic<bool>> hold = m_hold;
    // Installs a handler that holds back the answer to one details request, up to 20 s while the
    // hold is set, then answers as the paged API does. The match needs '&' right after the id, so
    // holding short-4 would not catch short-49. Only a request for that id alone is held.
    const auto holdAt = [this, api, hold](const QByteArray& id) {
        m_server->SetHandler([api, hold, id](const TestHttpsServer::Request& request) {
            if (request.target.startsWith("/youtube/v3/videos?id=" + id + '&')) {
                // Polls every 10 ms so the answer goes soon after the hold is cleared. It gives up
                // after 2000 polls, so a test that never clears the hold is not stuck for ever.
                for (int waited = 0; hold->load() && waited < 20000; waited += 10)
                    QThread::msleep(10);
            }
            return api.Answer(request);
        });
    };
    m_server->ClearRecords();
    // Empty until after the first kill. After that, each start resumes the last run instead of
    // starting a new one.
    QStringList asked;
    for (const QByteArray& id : {QByteArray("short-49"), QByteArray("full-99")}) {
        holdAt(id);
        // Set before the process starts, so the held request cannot be answered before the test
        // sees it.
        m_hold->store(true);
        QProcess* process =
            Start(QStringList({"search"}) +
                  (asked.isEmpty() ? QStringList({"--keywords", KeywordFile()}) + arguments
                                   : QStringList({"--resume", "last"})) +
                  Outputs);
        const QString held =
            QStringLiteral("/youtube/v3/videos?id=") + QString::fromLatin1(id) + QLatin1Char('&');
        QElapsedTimer timer;
        timer.start();
        // Reached when the latest request the server recorded is the held one. Its answer is still
        // held back at that point, so the kill lands before the program can take it in.
        const auto reached = [this, &held] {
            const QStringList targets = Targets();
            return !targets.isEmpty() && targets.last().startsWith(held);
        };
        while (!reached() && timer.elapsed() < 60000)
            QThread::msleep(20);
        QVERIFY2(reached(), qPrintable(Targets().join(QLatin1Char('\n'))));
        process->kill();
        QVERIFY(process->waitForFinished(10000));
        // A killed process ends in a crash exit, never with an exit code of its own.
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        // Cleared only after the kill, so the waiting handler returns with nobody left to read its
        // answer.
        m_hold->store(false);
        asked = Targets();
    }
    // The plain handler: nothing is held during the last resume.
    m_server->SetHandler(api.Handler());

    // The resume is given only the outputs. The order by views still reaches the server, so the
    // run's options are kept with it.
    const Result resumed = Run(QStringList({"search", "--resume", "last"}) + Outputs);
    QCOMPARE(resumed.exitCode, 0);
    for (const QString& extension : QStringList{"kvo", "csv", "html"})
        QCOMPARE(ReadAll(Path("out." + extension)), expected.value(extension));

    // No page asked twice, across the three processes; the two held videos asked again.
    const QString order = QStringLiteral("&order=viewCount");
    for (const QString& page :
         {SearchTarget("out", 50), SearchTarget("out", 50, "tok%2Fout%2B1%3D"),
          SearchTarget("short", 50), SearchTarget("short", 50, "S2"),
          SearchTarget("short", 22, "S3"), SearchTarget("full", 50), SearchTarget("full", 50, "F2"),
          SearchTarget("full", 21, "F3")}) {
        // The order parameter sits before pageToken in a target, so it is inserted there. Without
        // a token it goes last.
        const QString target = page.contains(QLatin1String("&pageToken="))
                                   ? QString(page).replace(QStringLiteral("&pageToken="),
                                                           order + QStringLiteral("&pageToken="))
                                   : page + order;
        // Each of the 8 pages is asked exactly once over the three processes: pages answered
        // before a kill are not fetched again.
        QCOMPARE(TimesAsked(target), 1);
    }
    QCOMPARE(Targets().filter(QStringLiteral("/youtube/v3/search?")).size(), 8);
    // Each held video is asked twice: once by the process killed while waiting for its answer, and
    // once by the one after.
    QCOMPARE(TimesAsked(DetailsTarget({"short-49"})), 2);
    QCOMPARE(TimesAsked(DetailsTarget({"full-99"})), 2);
    // full-98's answer arrived before the second kill and was kept, so it is never asked again.
    QCOMPARE(TimesAsked(DetailsTarget({"full-98"})), 1);
    // All 320 videos once, plus the two held ones a second time.
    QCOMPARE(Targets().filter(QStringLiteral("/youtube/v3/videos?")).size(), 320 + 2);

    const Result list = Run({"history", "list"});
    // One line for the whole run, completed with 320 rows. The three processes make a single run
    // with its options.
    QVERIFY2(list.out.endsWith("\t320\tcompleted\t120 results, order by views\n"),
             list.out.constData());
}

QTEST_GUILESS_MAIN(CliDeeperSearchesTest)
#include "tst_CliDeeperSearches.moc"
