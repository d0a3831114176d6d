// korvelo-cli search with search options, as a separate process against the local HTTPS server:
// both details modes write the same files, region and language reach the server, malformed
// codes are usage errors, a failed channels request is one line, and a resumed run goes on with
// its own options.

#include "CliProcess.h"
#include "FakeApi.h"
#include "TestHttpsServer.h"

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using Response = TestHttpsServer::Response;

namespace {

// Runs the search command of the built program as a child process against a local HTTPS server
// that serves a fake API, with per-test working, data and config folders. init installs
// StandardApi and clears the recorded requests; tests then check exit codes, standard error, the
// written files and the exact request targets in the order they reached the server. Several tests
// run the program more than once, where a later resume or comparison run depends on the history
// the earlier run left in the data folder.
const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);
// Four outputs appended to a search, the project, CSV and HTML chosen by extension plus a summary
// CSV, so the two details modes can be compared file by file.
const QStringList Outputs = {"-o", "out.kvo",  "-o",        "out.csv",
                             "-o", "out.html", "--summary", "summary.csv"};

// Gives an empty array when the file cannot be opened, so a missing output fails the comparison
// instead of the read.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// cats: v1, a channel, v2 (unknown to the API), v3. dogs: d1, v1. birds: nothing.
FakeApi StandardApi()
{
    FakeApi api;
    // The keyword file's Cats reaches the server as q=cats, so the searches are keyed in lower
    // case; birds has no entry.
    api.searches.insert(
        QStringLiteral("cats"),
        SearchBody({SearchElement("v1"), R"({"kind":"youtube#channel","id":{"channelId":"c"}})",
                    SearchElement("v2"), SearchElement("v3")},
                   "1500"));
    api.searches.insert(QStringLiteral("dogs"), SearchBodyFor({"d1", "v1"}, "77"));
    // Only v1 carries tags, a category, a channel title and a duration, so a details mode that
    // dropped fields would change the outputs.
    const QByteArray tags = R"("tags":["pets","cute"],"categoryId":"22")";
    api.videos.insert(QStringLiteral("v1"),
                      VideoJson("v1", tags + R"(,"channelId":"UC1","channelTitle":"One")",
                                FullStatistics + R"(,"contentDetails":{"duration":"PT4M13S"})"));
    // v3 sits on channel UC2 and, unlike v1 and d1, gets no FullStatistics.
    api.videos.insert(QStringLiteral("v3"),
                      VideoJson("v3", R"("channelId":"UC2")", {}, "2021-12-01T23:30:00Z"));
    api.videos.insert(QStringLiteral("d1"),
                      VideoJson("d1", R"("channelId":"UC1")", FullStatistics));
    // UC1 and UC2 are the two channels the videos name, so Cats's channel sizes request asks for
    // both.
    api.channels.insert(QStringLiteral("UC1"), ChannelJson("UC1", "25000"));
    api.channels.insert(QStringLiteral("UC2"), ChannelJson("UC2", {}, true));
    return api;
}

} // namespace

class CliSearchOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void bothDetailsModesWriteTheSameFiles();
    void regionAndLanguageReachTheServer();
    void usageErrors_data();
    void usageErrors();
    void failedChannelsRequestIsOneLine();
    void resumedRunGoesOnWithItsOwnOptions();
    void resumeAfterUnreadableDetailsTakesTheSearchSentAhead();

private:
    Result Run(const QStringList& arguments);
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QString KeywordFile(const QByteArray& text = "Cats\n\ndogs\nbirds\n");
    QStringList Targets() const;

    // Created once in initTestCase; init swaps its handler and clears its records before each
    // test.
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_config;
};

// Fails the whole case early when the built program is missing, then starts the shared server.
void CliSearchOptionsTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    m_server = std::make_unique<TestHttpsServer>();
}

void CliSearchOptionsTest::init()
{
    // Fresh folders for every test, so history and resume state never carry over between tests.
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY2(ClearProgramFolders(), "run through scripts/build-windows.sh --test, in a Wine "
                                    "prefix of the test's own");
    m_server->SetHandler(StandardApi().Handler());
    m_server->ClearRecords();
}

// Starts the program once with a fixed key, locale and time zone, its user folders under the
// test's own directories and its API calls sent to the local server.
Result CliSearchOptionsTest::Run(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVELO_API_KEY", "Options-Key");
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("TZ", "UTC");
    environment.insert("XDG_DATA_HOME", m_data->path());
    environment.insert("XDG_CONFIG_HOME", m_config->path());
    environment.insert("KORVELO_TEST_API_BASE", m_server->BaseAddress());
    environment.insert("KORVELO_TEST_CA_FILE", m_server->CaFile());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir->path());
    return RunProcess(process, Program, arguments);
}

// The default text has Cats capitalized, an empty line, dogs and birds; a test can pass its own
// text to narrow the run, as regionAndLanguageReachTheServer does with Cats alone.
QString CliSearchOptionsTest::KeywordFile(const QByteArray& text)
{
    const QString fileName = Path(QStringLiteral("keywords.txt"));
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return fileName;
}

// Request targets, path plus query, in the order the server recorded them, for exact comparisons.
QStringList CliSearchOptionsTest::Targets() const
{
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

// Runs once per details mode; the per-video pass stores each output and the per-keyword pass must
// match it byte for byte.
void CliSearchOptionsTest::bothDetailsModesWriteTheSameFiles()
{
    QHash<QString, QByteArray> perVideo;
    for (const QString& details : {QStringLiteral("per-video"), QStringLiteral("per-keyword")}) {
        // Cleared on each pass, so the details count below belongs to one mode only.
        m_server->ClearRecords();
        const Result result = Run(QStringList({"search", "--keywords", KeywordFile(), "--details",
                                               details, "--on-failure", "continue"}) +
                                  Outputs);
        QCOMPARE(result.exitCode, 0);
        // v2 is unknown to the API in either mode.
        QVERIFY2(result.err.contains("Video with ID = v2 not exists"), result.err.constData());
        // Per video asks once for each found video, v1, v2, v3 for Cats and d1, v1 for dogs,
        // giving 5 requests; per keyword asks once per keyword with results, Cats and dogs, giving
        // 2, and birds finds nothing and asks none.
        const int details_ = int(Targets().filter(QStringLiteral("/youtube/v3/videos?")).size());
        QCOMPARE(details_, details == QLatin1String("per-video") ? 5 : 2);
        for (const QString& name : {QStringLiteral("out.kvo"), QStringLiteral("out.csv"),
                                    QStringLiteral("out.html"), QStringLiteral("summary.csv")}) {
            const QByteArray bytes = ReadAll(Path(name));
            // An empty file would also equal a missing stored value, so every output must have
            // content.
            QVERIFY(!bytes.isEmpty());
            if (details == QLatin1String("per-video"))
                perVideo.insert(name, bytes);
            else
                QVERIFY2(bytes == perVideo.value(name), qPrintable(name));
        }
    }
}

void CliSearchOptionsTest::regionAndLanguageReachTheServer()
{
    // fr is sent upper-cased and ZH-hant as zh-Hant; --no-history keeps the run out of the
    // history.
    const Result result = Run({"search", "--keywords", KeywordFile("Cats\n"), "-o", "out.csv",
                               "--region", "fr", "--language", "ZH-hant", "--no-history"});
    QCOMPARE(result.exitCode, 0);
    // Only the first target is checked: the search request, with the two codes appended after the
    // fixed query fields.
    QCOMPARE(Targets().first(),
             QStringLiteral("/youtube/v3/search?key=Options-Key&part=snippet&q=cats&maxResults=20&"
                            "type=video&regionCode=FR&relevanceLanguage=zh-Hant"));
}

// Each row adds arguments to an otherwise valid search; the message is matched as part of standard
// error.
void CliSearchOptionsTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("region unknown")
        << QStringList({"--region", "XX"})
        << "'XX' is not a region code: give the two letters of a country, such as FR or US";
    // EU has two letters and is still refused, like the reserved qo.
    QTest::newRow("region of a grouping")
        << QStringList({"--region", "EU"})
        << "'EU' is not a region code: give the two letters of a country, such as FR or US";
    QTest::newRow("region reserved")
        << QStringList({"--region", "qo"})
        << "'qo' is not a region code: give the two letters of a country, such as FR or US";
    QTest::newRow("region too long")
        << QStringList({"--region", "FRA"})
        << "'FRA' is not a region code: give the two letters of a country, such as FR or US";
    // An empty value gets its own message rather than the not-a-region-code one.
    QTest::newRow("region empty") << QStringList({"--region", ""})
                                  << "--region takes a region code such as FR or US";
    QTest::newRow("language malformed")
        << QStringList({"--language", "french"})
        << "'french' is not a language code: give the two letters of a language, such as fr or "
           "de, or a language tag such as zh-Hans";
    QTest::newRow("details unknown") << QStringList({"--details", "batch"})
                                     << "--details takes per-video or per-keyword, not 'batch'";
}

// Exit code 2 and no request at all: the options are checked before anything is sent.
void CliSearchOptionsTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result =
        Run(QStringList({"search", "--keywords", KeywordFile(), "-o", "out.csv"}) + arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QVERIFY(m_server->Requests().isEmpty());
}

void CliSearchOptionsTest::failedChannelsRequestIsOneLine()
{
    FakeApi api = StandardApi();
    // Cats's videos sit on UC1 and UC2 and dogs's only on UC1, so only Cats's channels request
    // fails with 500 and dogs's own request for UC1 is answered.
    api.overrides.insert(QStringLiteral("channels?UC1,UC2"), Response::Status(500));
    m_server->SetHandler(api.Handler());
    const Result result = Run({"search", "--keywords", KeywordFile(), "-o", "out.csv",
                               "--channel-sizes", "--on-failure", "stop"});
    // Not a failure of the run: no question, every keyword handled.
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("No channel sizes for \"Cats\": the API answered with status "
                                 "500\n"),
             result.err.constData());
    QVERIFY(!result.err.contains("Would you like"));
    // Two channels requests in order, Cats's combined one and then dogs's for UC1, with no repeat
    // of the failed one.
    QCOMPARE(Targets().filter(QStringLiteral("/youtube/v3/channels?")),
             QStringList({"/youtube/v3/channels?id=UC1,UC2&key=Options-Key&part=snippet,"
                          "statistics",
                          "/youtube/v3/channels?id=UC1&key=Options-Key&part=snippet,statistics"}));
}

void CliSearchOptionsTest::resumedRunGoesOnWithItsOwnOptions()
{
    // dogs's search fails and stop answers No: the run ends declined before it.
    const FakeApi failing = StandardApi();
    // The handler holds a copy of the fake API and fails only dogs's search with 500; every other
    // request gets the normal answer.
    m_server->SetHandler([failing](const TestHttpsServer::Request& request) {
        if (request.target.contains("&q=dogs&"))
            return Response::Status(500);
        return failing.Answer(request);
    });
    const QStringList options = {"--region", "FR", "--details", "per-keyword", "--channel-sizes"};
    Result result = Run(QStringList({"search", "--keywords", KeywordFile(), "-o", "first.csv",
                                     "--on-failure", "stop"}) +
                        options);
    // Exit code 1 for a run that ended declined.
    QCOMPARE(result.exitCode, 1);

    result = Run({"history", "list"});
    QCOMPARE(result.exitCode, 0);
    // The history line ends with the state and a summary of the run's options: region, details
    // mode and channel sizes.
    QVERIFY2(result.out.endsWith("\tdeclined\tregion FR, details per keyword, channel sizes\n"),
             result.out.constData());

    // Flags that contradict the run's own options.
    m_server->SetHandler(StandardApi().Handler());
    m_server->ClearRecords();
    // --region DE and --details per-video contradict the kept options, so the resume ends as a
    // usage error before any request.
    result = Run({"search", "--resume", "last", "-o", "out.csv", "--region", "DE", "--details",
                  "per-video"});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("run 1 was made with region FR, details per keyword, channel "
                                 "sizes, and a resumed run goes on with its own options: leave "
                                 "out --region and --details."),
             result.err.constData());
    QVERIFY(m_server->Requests().isEmpty());

    // The same ones are fine; the run goes on with all of its own.
    result = Run({"search", "--resume", "last", "-o", "out.kvo", "--region", "FR", "--summary",
                  "summary.csv"});
    // Region FR matches and is accepted; per-keyword details and channel sizes come from the run
    // itself without being given again.
    QCOMPARE(result.exitCode, 0);
    // Cats was finished before the break, so the resume starts at dogs: its search, one details
    // request for both its videos, its channels request, then birds's search, which finds nothing
    // and needs no details.
    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/search?key=Options-Key&part=snippet&q=dogs&maxResults=20&"
                          "type=video&regionCode=FR",
                          "/youtube/v3/videos?id=d1,v1&key=Options-Key&part=snippet,"
                          "contentDetails,statistics,status",
                          "/youtube/v3/channels?id=UC1&key=Options-Key&part=snippet,statistics",
                          "/youtube/v3/search?key=Options-Key&part=snippet&q=birds&maxResults=20&"
                          "type=video&regionCode=FR"}));

    // The whole run, as one made without a break writes it.
    const QByteArray resumed = ReadAll(Path("out.kvo"));
    const QByteArray resumedSummary = ReadAll(Path("summary.csv"));
    // The uninterrupted run writes the same two files, so the resumed bytes were read first;
    // --no-history keeps this run out of the history.
    result = Run(QStringList({"search", "--keywords", KeywordFile(), "-o", "out.kvo", "--summary",
                              "summary.csv", "--no-history"}) +
                 options);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(resumed, ReadAll(Path("out.kvo")));
    QCOMPARE(resumedSummary, ReadAll(Path("summary.csv")));
}

void CliSearchOptionsTest::resumeAfterUnreadableDetailsTakesTheSearchSentAhead()
{
    // The details answer of Cats is no JSON, once: the run fails there, after dogs's search went
    // out ahead of the reading.
    const FakeApi api = StandardApi();
    // The counter is shared with the handler copy the server keeps, so the bad answer comes
    // exactly once: fetch_sub returns 1 on the first call and 0 or less after it.
    auto unreadable = std::make_shared<std::atomic<int>>(1);
    m_server->SetHandler([api, unreadable](const TestHttpsServer::Request& request) {
        // Matches only Cats's details request for v1, v2 and v3; the channel among its results is
        // not asked for.
        if (request.target.startsWith("/youtube/v3/videos?id=v1,v2,v3&") &&
            unreadable->fetch_sub(1) > 0)
            return Response::Json("<html>Service Unavailable</html>");
        return api.Answer(request);
    });
    Result result = Run({"search", "--keywords", KeywordFile(), "-o", "out.kvo", "--details",
                         "per-keyword", "--on-failure", "stop"});
    QCOMPARE(result.exitCode, 1);
    const QString dogsSearch = QStringLiteral(
        "/youtube/v3/search?key=Options-Key&part=snippet&q=dogs&maxResults=20&type=video");
    // Two searches were recorded, Cats's and dogs's, and dogs's is the very last request: nothing
    // more was sent after the failure.
    QCOMPARE(Targets().filter(QStringLiteral("/search?")).size(), 2);
    QCOMPARE(Targets().last(), dogsSearch);
    result = Run({"history", "list"});
    // Unlike the declined run in the previous test, this one is marked failed, with its details
    // option.
    QVERIFY2(result.out.endsWith("\tfailed\tdetails per keyword\n"), result.out.constData());

    // The resume reads the kept answer of dogs's search instead of sending it again.
    m_server->ClearRecords();
    // The resume gives neither keywords nor --details: both come from the run in the history.
    result = Run({"search", "--resume", "last", "-o", "out.kvo"});
    QCOMPARE(result.exitCode, 0);
    // Cats's details are asked again, then dogs's details from the kept search answer, then
    // birds's search; dogs's search is not in the list.
    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/videos?id=v1,v2,v3&key=Options-Key&part=snippet,"
                          "contentDetails,statistics,status",
                          "/youtube/v3/videos?id=d1,v1&key=Options-Key&part=snippet,"
                          "contentDetails,statistics,status",
                          "/youtube/v3/search?key=Options-Key&part=snippet&q=birds&maxResults=20&"
                          "type=video"}));
    const QByteArray resumed = ReadAll(Path("out.kvo"));
    // A run made without a break must write the same project as the resume.
    result = Run({"search", "--keywords", KeywordFile(), "-o", "out.kvo", "--details",
                  "per-keyword", "--no-history"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(resumed, ReadAll(Path("out.kvo")));
}

QTEST_GUILESS_MAIN(CliSearchOptionsTest)
#include "tst_CliSearchOptions.moc"
