// Whole runs of the command-line program against the local HTTPS server: output bytes, exit
// statuses, the answers to the questions, the API key's sources, and usage errors.

#include "ApiResponses.h"
#include "CliProcess.h"
#include "TestHttpsServer.h"
#include "core/VideoRecord.h"
#include "core/files/ProjectFile.h"
#include "core/quota/QuotaDay.h"
#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryExports.h"
#include "core/table/ResultsModel.h"

#include <QtTest>

#include <QBuffer>
#include <QDirIterator>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

using Response = TestHttpsServer::Response;

namespace {

// The command-line program's path, fixed when the tests are built; initTestCase fails the whole
// run at once when no file is there.
const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);
// The UTF-8 byte order mark that starts every CSV, HTML and project file the program writes.
// CsvRanks cuts it off before splitting lines, and the expected contents begin with it.
const QByteArray Bom("\xEF\xBB\xBF");
// The key Run passes through the environment by default. As a distinctive string, any copy of it
// on the outputs, in a written file or in the history is caught by ExpectNoKeyIn.
const QByteArray EnvironmentKey("Env-Key_4f2a9c");

// The fake API: search responses by keyword (as sent, lower case) and details responses by id.
struct FakeApi
{
    // Looked up by the q query item fully decoded, as the program sends it. Serve answers any
    // keyword missing here with an empty search result whose total is 0.
    QHash<QString, Response> searches;
    // Looked up by the id query item. Serve answers an unknown id with a body whose pageInfo
    // reports 0 results and which has no items.
    QHash<QString, Response> details;
};

// The API as it answers for the keywords Cats, dogs and birds.
FakeApi StandardApi()
{
    // The ranks that CsvRow expects, 1, 3 and 4, show that the channel element between v1 and v2
    // uses up number 2 without giving a row. Cats reports 1500 results, dogs 77 and birds 0.
    FakeApi api;
    api.searches.insert("cats", Response::Json(SearchBody(
                                    {SearchElement("v1"),
                                     "{\"kind\":\"youtube#channel\",\"id\":{\"channelId\":\"c1\"}}",
                                     SearchElement("v2")},
                                    "1500")));
    api.searches.insert("dogs", Response::Json(SearchBody({SearchElement("v3")}, "77")));
    // birds gets an empty list, so it adds no row, but it still costs a search:
    // searchWritesEveryFormat counts three searches.
    api.searches.insert("birds", Response::Json(SearchBody({}, "0")));
    // v1 fills every field the outputs show. Its title carries &, quotes and < for the CSV and
    // HTML escaping, its description a CR LF that the project file turns into two blanks, and its
    // tags an array that the project joins without a separator.
    api.details.insert(
        "v1", Response::Json(DetailsBody(
                  R"({"id":"v1","snippet":{"publishedAt":"2023-04-05T10:00:00Z",)"
                  R"("title":"Funny cats & \"kittens\" <3","description":"All about\r\nCATS",)"
                  R"("tags":["pets","cute"],"categoryId":"22",)"
                  R"("thumbnails":{"default":{"url":"x","width":120,"height":90}}},)"
                  R"("contentDetails":{"duration":"PT4M13S"},)"
                  R"("statistics":{"viewCount":"1234","likeCount":"56","favoriteCount":"3",)"
                  R"("commentCount":"7"}})")));
    // v2 has only a date and a title. CsvRow rank 3 shows how the missing counts come out: 0 for
    // views and comments, an empty likes field.
    api.details.insert("v2", Response::Json(DetailsBody(
                                 R"({"id":"v2","snippet":{"publishedAt":"2021-12-01T23:30:00Z",)"
                                 R"("title":"Dog days"}})")));
    // v3 has no like count, a thumbnail without URL or height, and a duration written as a bare
    // number rather than in ISO 8601 form. searchWritesSummary relies on that duration not reading
    // as a length.
    api.details.insert(
        "v3", Response::Json(DetailsBody(
                  R"({"id":"v3","snippet":{"publishedAt":"2020-01-31T00:00:00Z","title":"Dogs",)"
                  R"("description":"a dog's life","thumbnails":{"default":{"width":120}}},)"
                  R"("contentDetails":{"duration":"600"},)"
                  R"("statistics":{"viewCount":"99","commentCount":"2"}})")));
    return api;
}

// The lambda captures api by value, so a FakeApi built on a test's stack may end before the
// program's requests arrive. Each call to Serve replaces the previous handler.
void Serve(TestHttpsServer& server, const FakeApi& api)
{
    server.SetHandler([api](const TestHttpsServer::Request& request) {
        // A target holds only the path and the query. A placeholder scheme and host make it a full
        // URL that QUrl and QUrlQuery can take apart.
        const QUrl url = QUrl::fromEncoded("https://host" + request.target);
        const QUrlQuery query(url);
        // q is read fully decoded, so a keyword sent with percent-encoded characters still matches
        // its plain key. Paths other than search and videos get a bare 404.
        if (url.path() == QLatin1String("/youtube/v3/search"))
            return api.searches.value(query.queryItemValue("q", QUrl::FullyDecoded),
                                      Response::Json(SearchBody({}, "0")));
        if (url.path() == QLatin1String("/youtube/v3/videos"))
            return api.details.value(query.queryItemValue("id"),
                                     Response::Json("{\"pageInfo\":{\"totalResults\":0}}"));
        return Response::Status(404);
    });
}

// One row of the standard run, by rank, as a CSV line for en_US or de_DE.
QByteArray CsvRow(int rank, bool german)
{
    // The separator follows the decimal point, as UseRegionOf sets it on Windows: a comma decimal
    // point gives ';'. So de_DE lines use ';' and en_US lines use ','.
    const char* separator = german ? ";" : ",";
    QList<QByteArray> fields;
    switch (rank) {
    // In Title and In Description ignore letter case: Cats is found in "Funny cats" and in "CATS".
    // In v3's row, dogs is not found in "a dog's life", which gives N.
    case 1:
        fields = {"1",
                  "Cats",
                  "http://www.youtube.com/watch?v=v1",
                  "Funny cats & \"\"kittens\"\" <3",
                  "Y",
                  "Y",
                  german ? "05.04.23" : "4/5/23",
                  "1234",
                  "56",
                  "7",
                  "1500"};
        break;
    case 3:
        fields = {"3",
                  "Cats",
                  "http://www.youtube.com/watch?v=v2",
                  "Dog days",
                  "N",
                  "N",
                  german ? "01.12.21" : "12/1/21",
                  "0",
                  "",
                  "0",
                  "1500"};
        break;
    case 4:
        fields = {"4",
                  "dogs",
                  "http://www.youtube.com/watch?v=v3",
                  "Dogs",
                  "Y",
                  "N",
                  german ? "31.01.20" : "1/31/20",
                  "99",
                  "0",
                  "2",
                  "77"};
        break;
    }
    // Every field is quoted, empty and numeric ones too, and each line ends in CR LF, as the
    // program writes.
    QByteArray line;
    for (const QByteArray& field : fields) {
        if (!line.isEmpty())
            line += separator;
        line += '"' + field + '"';
    }
    return line + "\r\n";
}

// The eleven captions in column order; their positions 0 to 10 are the column numbers that --sort
// and the convert help use.
QByteArray CsvHeader(const char* separator)
{
    QByteArray line;
    for (const char* caption : {"#", "Keyword", "Link", "Title", "In Title", "In Description",
                                "Uploaded", "Views", "Likes", "Comments", "Results"}) {
        if (!line.isEmpty())
            line += separator;
        line += '"' + QByteArray(caption) + '"';
    }
    return line + "\r\n";
}

// The ranks of a CSV file's rows, in order.
QList<int> CsvRanks(const QByteArray& csv)
{
    // The BOM is dropped and the header line skipped. Any line not starting with a quote is
    // ignored, such as the empty piece after the final line break. "\"3\",\"Cats\",..." gives 3,
    // taken between the first two quotes.
    QList<int> ranks;
    const QList<QByteArray> lines = csv.mid(Bom.size()).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].startsWith('"'))
            ranks.append(lines[i].mid(1, lines[i].indexOf('"', 1) - 1).toInt());
    }
    return ranks;
}

// A missing or unreadable file gives an empty array, so a content comparison fails instead of the
// test stopping. Tests that must tell absence from emptiness use QFile::exists.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// QVERIFY and QCOMPARE return only from this helper. The failure is still recorded for the test
// function, but its caller goes on with the rest of its steps.
void WriteAll(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every field is followed by the byte 0x01, the last one too. A project row line is this string
// followed by CR LF, which the callers add.
QByteArray Fields(const QList<QByteArray>& fields)
{
    QByteArray line;
    for (const QByteArray& field : fields)
        line += field + '\x01';
    return line;
}

} // namespace

class CliTest : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase runs once for all functions and init before each one; each _data function gives
    // the rows its partner runs once per row.
    void initTestCase();
    void init();

    void searchWritesEveryFormat_data();
    void searchWritesEveryFormat();
    void failuresAndAnswers_data();
    void failuresAndAnswers();
    void outputsCheckedBeforeTheRun();
    void keyPrecedence();
    void keyCheck_data();
    void keyCheck();
    void quotaAfterRuns();
    void searchWarnsWhenSearchesRunShort();
    void usageErrors_data();
    void usageErrors();
    void help_data();
    void help();
    void exitStatusTwoAsDocumented_data();
    void exitStatusTwoAsDocumented();
    void sortHelpNamesTheColumns();
    void convertSorts_data();
    void convertSorts();
    void convertWritesSortedProject();
    void convertFailures_data();
    void convertFailures();
    void summaryWritesEveryForm_data();
    void summaryWritesEveryForm();
    void summaryAgesCountToToday();
    void summaryOfTheSampleAlikeInEveryLocale();
    void summaryFailures_data();
    void summaryFailures();
    void searchWritesSummary();
    void searchSummaryCheckedBeforeTheRun();
    void sameFileTwiceRefused_data();
    void sameFileTwiceRefused();
    void ideasWriteEveryForm();
    void ideasOptions_data();
    void ideasOptions();
    void ideasFailures();

private:
    // Runs the program; every run also checks that the key shows nowhere.
    Result Run(const QStringList& arguments, const QByteArray& input = QByteArray(),
               const QByteArray& apiKey = EnvironmentKey, const QString& locale = "en_US.UTF-8",
               const QString& apiBase = QString());
    // Names resolve inside the temporary folder of the current test function, which is also the
    // program's working directory, so relative output names land beside them.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    // Writes keywords.txt, replacing an earlier one, and returns its full path. A failed open
    // leaves the file as it was.
    QString Keywords(const QByteArray& text);
    void ExpectNoKeyIn(const QByteArray& bytes, const char* where);

    // One server serves every test function. init clears its records and puts the standard answers
    // back.
    std::unique_ptr<TestHttpsServer> m_server;
    // Replaced by init for each test function, so each function starts in an empty folder. The
    // program's data folder lies under it on Linux.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every non-empty key handed to the program so far, kept across test functions. ExpectNoKeyIn
    // checks all of them, not just the current run's key.
    QList<QByteArray> m_keysUsed;
};

void CliTest::initTestCase()
{
    // The message names the missing path, so a build without the program is told apart from a
    // failing run.
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    m_server = std::make_unique<TestHttpsServer>();
}

void CliTest::init()
{
    // A new folder for each test function. Its history, written outputs and keyword file start
    // empty, so counts and file listings concern this function alone.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // On Windows the history and settings live in the prefix's profile and registry, which
    // ClearProgramFolders empties only in a prefix of the test's own. Elsewhere it always
    // succeeds.
    QVERIFY2(ClearProgramFolders(), "run through scripts/build-windows.sh --test, in a Wine "
                                    "prefix of the test's own");
    // A test may have served a changed FakeApi or left requests behind. Both are reset so each
    // function sees the standard answers and only its own requests.
    m_server->ClearRecords();
    Serve(*m_server, StandardApi());
}

void CliTest::ExpectNoKeyIn(const QByteArray& bytes, const char* where)
{
    // A plain byte search, so a key must appear whole to be caught; keys are in m_keysUsed only
    // when non-empty, as an empty key is contained in any bytes.
    for (const QByteArray& key : std::as_const(m_keysUsed))
        QVERIFY2(!bytes.contains(key), where);
}

Result CliTest::Run(const QStringList& arguments, const QByteArray& input, const QByteArray& apiKey,
                    const QString& locale, const QString& apiBase)
{
    // Starting from the caller's own environment, the key variable is always removed first, so
    // only the apiKey argument decides whether the program sees one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("KORVELO_API_KEY");
    // A null apiKey leaves the variable unset and the program must find a stored key. An empty one
    // sets it empty, which keyPrecedence shows the program ignores.
    if (!apiKey.isNull()) {
        environment.insert("KORVELO_API_KEY", QString::fromUtf8(apiKey));
        if (!apiKey.isEmpty() && !m_keysUsed.contains(apiKey))
            m_keysUsed.append(apiKey);
    }
    // On Linux, LC_ALL and LANG choose the program's date, number and list formats. UseRegionOf
    // gives the Windows Region the same formats, so expected bytes are alike on both.
    environment.insert("LC_ALL", locale);
    environment.insert("LANG", locale);
    UseRegionOf(locale);
    // With TZ=UTC the reset times the program prints equal the UTC times the tests compute through
    // QuotaDayAt, and the upload dates from UTC timestamps keep their day.
    environment.insert("TZ", "UTC");
    // The history of this test row alone: its counts are the row's own.
    environment.insert("XDG_DATA_HOME", m_dir->filePath("data"));
    // An explicit apiBase, such as an address where nothing listens, replaces the local server.
    // The CA file lets the program accept the local server's certificate.
    environment.insert("KORVELO_TEST_API_BASE",
                       apiBase.isEmpty() ? m_server->BaseAddress() : apiBase);
    environment.insert("KORVELO_TEST_CA_FILE", m_server->CaFile());

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir->path());
    const Result result = RunProcess(process, Program, arguments, input);
    // A program that did not start or did not end in time has no output to check. Its exitCode of
    // -1 then fails the caller's comparison.
    if (!result.finished)
        return result;

    // Both outputs are checked on every run, usage errors included, so a key echoed in any message
    // fails the calling test.
    ExpectNoKeyIn(result.out, "key on standard output");
    ExpectNoKeyIn(result.err, "key on standard error");
    // Written files and the history alike.
    QStringList folders{m_dir->path()};
    // On Linux the history folder lies under the test folder and is walked with it. On Windows it
    // is the profile folder, outside, and is added to the walk.
    const QString history = ProgramDataFolder(m_dir->filePath("data"));
    if (!history.startsWith(m_dir->path()))
        folders.append(history);
    for (const QString& folder : std::as_const(folders)) {
        // Subfolders are walked too, so files written under folders such as sub are checked as
        // well.
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            ExpectNoKeyIn(ReadAll(files.next()), "key in a written file");
    }
    return result;
}

QString CliTest::Keywords(const QByteArray& text)
{
    const QString fileName = Path("keywords.txt");
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return fileName;
}

void CliTest::searchWritesEveryFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("keywordsOnInput");

    // The first two rows give the same keywords, once from a file and once from standard input, so
    // their outputs must be equal byte for byte.
    QTest::newRow("en_US, keyword file") << "en_US.UTF-8" << false;
    QTest::newRow("en_US, keywords on standard input") << "en_US.UTF-8" << true;
    // The de_DE row changes only the dates and the separator of the CSV. The project and HTML
    // differ from en_US only in their dates.
    QTest::newRow("de_DE: dates and list separator") << "de_DE.UTF-8" << false;
}

void CliTest::searchWritesEveryFormat()
{
    QFETCH(QString, locale);
    QFETCH(bool, keywordsOnInput);
    const bool german = locale.startsWith("de");

    // A blank line and a line with blanks and a tab around the keyword, as typed in the window.
    const QByteArray keywords = "Cats\n\n  dogs \t\nbirds\n";
    // "-" makes the program read the keyword list from standard input, and the same bytes are then
    // passed as input to Run.
    const QString keywordArgument = keywordsOnInput ? QStringLiteral("-") : Keywords(keywords);
    // The outputs mix relative names, a full path, the short -o and the --output= form. The format
    // of each follows its extension: .csv, .html, .kvo and .htm.
    const Result result = Run({"search", "--keywords", keywordArgument, "--output", "out.csv",
                               "--output", Path("out.html"), "-o", "out.kvo", "--output=out.htm"},
                              keywordsOnInput ? keywords : QByteArray(), EnvironmentKey, locale);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray());
    // No terminal: no progress, no questions, nothing to say.
    QCOMPARE(result.err, QByteArray());

    // One search per non-blank line, one details request per video.
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromLatin1(request.target));
    // 3 + 3: Cats, dogs and birds give three searches; the blank line gives none. v1, v2 and v3
    // give three details requests; the channel element gets none.
    QCOMPARE(targets.size(), 3 + 3);
    // The first search carries the key from the environment, the keyword in lower case and a page
    // size of 20.
    QVERIFY(targets[0].startsWith("/youtube/v3/search?key=" + EnvironmentKey +
                                  "&part=snippet&q=cats&maxResults=20"));

    // Only videos give rows: the channel element and birds add none, so the CSV holds ranks 1, 3
    // and 4.
    const QByteArray expectedCsv = Bom + CsvHeader(german ? ";" : ",") + CsvRow(1, german) +
                                   CsvRow(3, german) + CsvRow(4, german);
    QCOMPARE(ReadAll(Path("out.csv")), expectedCsv);

    const QByteArray date1 = german ? "05.04.23" : "4/5/23";
    const QByteArray date3 = german ? "01.12.21" : "12/1/21";
    const QByteArray date4 = german ? "31.01.20" : "1/31/20";
    // In the HTML the title's &, quotes and < become entities, the link shows as View, and v2's
    // missing like count is an empty cell, as in the CSV.
    const QByteArray expectedHtml =
        Bom +
        "<html><head><title>Korvelo Report</title>\r\n"
        "<style type=\"text/css\">td {font-family:\"Verdana\", Verdana, sans serif; font-size: "
        "10pt;}</style>\r\n"
        "</head><body>\r\n"
        "<center><h1>Korvelo Report</h1></center>\r\n"
        "<table align=\"center\">\r\n"
        "<tr bgcolor=\"#f5f5f5\"><td>#</td><td>Keyword</td><td>Link</td><td>Title</td><td>In "
        "Title</td><td>In Description</td><td>Uploaded</td><td>Views</td><td>Likes</td>"
        "<td>Comments</td><td>Results</td></tr>\r\n"
        "<tr><td>1</td><td>Cats</td><td><a href=\"http://www.youtube.com/watch?v=v1\">View</a>"
        "</td><td>Funny cats &amp; &quot;kittens&quot; &lt;3</td><td>Y</td><td>Y</td><td>" +
        date1 +
        "</td><td>1234</td><td>56</td><td>7</td><td>1500</td></tr>\r\n"
        "<tr><td>3</td><td>Cats</td><td><a href=\"http://www.youtube.com/watch?v=v2\">View</a>"
        "</td><td>Dog days</td><td>N</td><td>N</td><td>" +
        date3 +
        "</td><td>0</td><td></td><td>0</td><td>1500</td></tr>\r\n"
        "<tr><td>4</td><td>dogs</td><td><a href=\"http://www.youtube.com/watch?v=v3\">View</a>"
        "</td><td>Dogs</td><td>Y</td><td>N</td><td>" +
        date4 +
        "</td><td>99</td><td>0</td><td>2</td><td>77</td></tr>\r\n"
        "</table>\r\n"
        "</body></html>\r\n";
    QCOMPARE(ReadAll(Path("out.html")), expectedHtml);
    // The .htm output is the same report as the .html one, byte for byte.
    QCOMPARE(ReadAll(Path("out.htm")), expectedHtml);

    // The project keeps 4 keyword lines, the blank one included, but "  dogs \t" without its
    // blanks, then the row count 3. Each row ends with keyword, results and rank, and v1's tags
    // are joined without a separator.
    const QByteArray expectedProject =
        Bom + "4\r\nCats\r\n\r\ndogs\r\nbirds\r\n3\r\n" +
        Fields({"v1",
                date1,
                "",
                "",
                "22",
                "Funny cats & \"kittens\" <3",
                "All about  CATS",
                "petscute",
                "120",
                "90",
                "0",
                "",
                "56",
                "0",
                "1234",
                "3",
                "7",
                "Cats",
                "1500",
                "1"}) +
        "\r\n" + Fields({"v2", date3, "", "",  "",  "Dog days", "",  "",     "",     "",
                         "0",  "",    "", "0", "0", "0",        "0", "Cats", "1500", "3"}) +
        "\r\n" + Fields({"v3", date4, "",  "",   "",  "Dogs", "a dog's life", "",   "", "", "600",
                         "",   "0",   "0", "99", "0", "2",    "dogs",         "77", "4"}) +
        "\r\n";
    QCOMPARE(ReadAll(Path("out.kvo")), expectedProject);
}

void CliTest::failuresAndAnswers_data()
{
    QTest::addColumn<QString>("failure");
    // The mode is the --on-failure option or nothing. With nothing and no terminal, the program
    // answers its questions with No.
    QTest::addColumn<QStringList>("mode"); // extra arguments
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<int>>("ranks");
    QTest::addColumn<QByteArray>("err");

    // The status code of the failed request goes into the first line. A failed search asks about
    // the next keywords, a failed details request about the next video.
    const QByteArray keywordQuestion = "Abnormal termination of HTTP Request. Response code: 500.\n"
                                       "Would you like to continue to handle next keywords?\n";
    const QByteArray videoQuestion = "Abnormal termination of HTTP Request. Response code: 404.\n"
                                     "Would you like to continue to handle next video?\n";
    const QStringList cont = {"--on-failure", "continue"};
    const QStringList stop = {"--on-failure", "stop"};
    const QStringList ask = {"--on-failure", "ask"};

    // A failed search takes no running number: dogs' video gets 1.
    QTest::newRow("search fails, continue")
        << "search 500" << cont << QByteArray() << 0 << QList<int>{1}
        << keywordQuestion + "Yes (--on-failure continue)\n";
    // Stopping after the first failed search ends the run with status 1. The CSV still gets its
    // header but no row.
    QTest::newRow("search fails, stop") << "search 500" << stop << QByteArray() << 1 << QList<int>{}
                                        << keywordQuestion + "No (--on-failure stop)\n";
    QTest::newRow("search fails, no terminal: stop")
        << "search 500" << QStringList() << QByteArray() << 1 << QList<int>{}
        << keywordQuestion + "No (--on-failure stop)\n";
    // In ask mode the question goes to standard error, followed by the prompt "[Y/n] ", and the
    // answer is read from standard input.
    QTest::newRow("search fails, ask: y") << "search 500" << ask << QByteArray("y\n") << 0
                                          << QList<int>{1} << keywordQuestion + "[Y/n] ";
    QTest::newRow("search fails, ask: empty line is Yes")
        << "search 500" << ask << QByteArray("\n") << 0 << QList<int>{1}
        << keywordQuestion + "[Y/n] ";
    // "maybe" is no answer, so the prompt is shown again. "NO" is read as No whatever its letter
    // case: two prompts, then status 1.
    QTest::newRow("search fails, ask: other text asks again, then no")
        << "search 500" << ask << QByteArray("maybe\nNO\n") << 1 << QList<int>{}
        << keywordQuestion + "[Y/n] [Y/n] ";
    // When input ends without an answer, the program ends the prompt line and reports No.
    QTest::newRow("search fails, ask: input ends")
        << "search 500" << ask << QByteArray() << 1 << QList<int>{}
        << keywordQuestion + "[Y/n] \nNo (no answer)\n";
    // The video is dropped either way; No leaves the rest of its keyword, not the run.
    QTest::newRow("details fail, continue")
        << "details 404" << cont << QByteArray() << 0 << QList<int>{3, 4}
        << videoQuestion + "Yes (--on-failure continue)\n";
    // The elements left take no numbers: dogs' video gets 2.
    QTest::newRow("details fail, stop")
        << "details 404" << stop << QByteArray() << 0 << QList<int>{2}
        << videoQuestion + "No (--on-failure stop)\n";
    // A video whose details list is empty gets a message but no question, so the mode does not
    // matter. v2's number 3 stays unused and dogs keeps 4.
    QTest::newRow("video not exists")
        << "not exists" << stop << QByteArray() << 0 << QList<int>{1, 4}
        << QByteArray("Video with ID = v2 not exists\n");
    // The rows so far are written; the message gets the error box's full stop.
    QTest::newRow("required value missing")
        << "no pageInfo" << cont << QByteArray() << 1 << QList<int>{1, 3}
        << QByteArray("korvelo-cli: The search response has no \"pageInfo\" value.\n");
    // What the API said comes in one line just before the question.
    const QTime reset = QuotaDayAt(QDateTime::currentDateTimeUtc()).resetUtc.time(); // TZ=UTC
    // A 403 carrying the quota reason gets one explaining line with the reset time in the en_US
    // short format before the question. stop then ends the run with no row.
    QTest::newRow("search quota used up, stop")
        << "search quota" << stop << QByteArray() << 1 << QList<int>{}
        << "The daily quota for this request type is used up; it resets at " +
               QLocale(QStringLiteral("en_US")).toString(reset, QLocale::ShortFormat).toUtf8() +
               ". The request cannot be completed because you have exceeded your quota.\n"
               "Abnormal termination of HTTP Request. Response code: 403.\n"
               "Would you like to continue to handle next keywords?\n"
               "No (--on-failure stop)\n";
    // A key the API rejects gets the advice to set and check a key, plus the API's own message.
    // Continue drops v1 and leaves ranks 3 and 4.
    QTest::newRow("details key invalid, continue")
        << "details key invalid" << cont << QByteArray() << 0 << QList<int>{3, 4}
        << "The API key is not valid: set a valid key with 'korvelo-cli key set' and check it "
           "with 'korvelo-cli key check'. " +
               KeyInvalidMessage.toUtf8() +
               "\nAbnormal termination of HTTP Request. Response code: 400.\n"
               "Would you like to continue to handle next video?\n"
               "Yes (--on-failure continue)\n";
    // Nothing answered: the words of a key check, in the same place.
    QTest::newRow("no connection: -1")
        << "refused" << cont << QByteArray() << 0 << QList<int>{}
        << QByteArray("no response from the API: check the network\n"
                      "Abnormal termination of HTTP Request. Response code: -1.\n"
                      "Would you like to continue to handle next keywords?\n"
                      "Yes (--on-failure continue)\n"
                      "no response from the API: check the network\n"
                      "Abnormal termination of HTTP Request. Response code: -1.\n"
                      "Would you like to continue to handle next keywords?\n"
                      "Yes (--on-failure continue)\n");
}

void CliTest::failuresAndAnswers()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, mode);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QList<int>, ranks);
    QFETCH(QByteArray, err);

    // Each failure tag replaces one answer of the standard API. Any other tag leaves the standard
    // answers, and "refused" instead points the program at an unused address.
    FakeApi api = StandardApi();
    QString apiBase;
    if (failure == "search 500")
        api.searches.insert("cats", Response::Status(500, "{\"error\":{}}"));
    else if (failure == "search quota")
        api.searches.insert("cats", Response::Json(QuotaExceededBody(), 403));
    else if (failure == "details key invalid")
        api.details.insert("v1", Response::Json(KeyInvalidBody(), 400));
    else if (failure == "details 404")
        api.details.insert("v1", Response::Status(404));
    else if (failure == "not exists")
        api.details.insert("v2",
                           Response::Json("{\"pageInfo\":{\"totalResults\":0},\"items\":[]}"));
    else if (failure == "no pageInfo")
        api.searches.insert("dogs", Response::Json("<html>quota</html>"));
    else if (failure == "refused")
        apiBase = TestHttpsServer::UnusedBaseAddress();
    Serve(*m_server, api);

    // Two keywords, so a failure for Cats still leaves dogs, and the ranks show whether the run
    // went on.
    const QStringList arguments =
        QStringList{"search", "--keywords", Keywords("Cats\ndogs\n"), "--output", "out.csv"} + mode;
    const Result result = Run(arguments, input, EnvironmentKey, "en_US.UTF-8", apiBase);
    QCOMPARE(result.err, err);
    QCOMPARE(result.exitCode, exitCode);
    const QByteArray csv = ReadAll(Path("out.csv"));
    // The CSV is written with its header in every row of the table, including runs that stopped or
    // failed with status 1.
    QVERIFY(csv.startsWith(Bom + CsvHeader(",")));
    QCOMPARE(CsvRanks(csv), ranks);
}

void CliTest::outputsCheckedBeforeTheRun()
{
    // An existing output with known content shows whether the program touched it before giving up.
    WriteAll(Path("old.csv"), "previous");
    const Result result = Run({"search", "--keywords", Keywords("cats\n"), "-o", "old.csv", "-o",
                               "missing/out.html", "-o", "new.kvo"});
    QCOMPARE(result.exitCode, 1);
    // The error names the relative output as a full path in the platform's separators, followed by
    // the reason. It is the only line on standard error.
    QVERIFY2(result.err.startsWith("korvelo-cli: Cannot create file \"" +
                                   QDir::toNativeSeparators(Path("missing/out.html")).toUtf8() +
                                   "\". "),
             result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
    // Nothing was asked of the API, and no output was touched.
    QCOMPARE(m_server->Requests().size(), 0);
    QCOMPARE(ReadAll(Path("old.csv")), QByteArray("previous"));
    QVERIFY(!QFile::exists(Path("new.kvo")));
    // Only old.csv and keywords.txt: the failed check created neither new.kvo nor any other file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2); // old.csv, keywords.txt
}

void CliTest::keyPrecedence()
{
    const QByteArray storedKey = "Stored-Key_81d0";
    const QByteArray plainKey = "Plain-Key_77e3";
    // These keys reach the program through settings and standard input rather than Run's apiKey,
    // so they are added by hand for ExpectNoKeyIn.
    m_keysUsed.append(storedKey);
    m_keysUsed.append(plainKey);
    const QString keywords = Keywords("cats\n");

    // Reads the key of the first request recorded, then clears the records so the next call sees
    // only the next run. With no request, the placeholder text fails the comparison.
    const auto keyOfLastSearch = [this]() -> QString {
        const QList<TestHttpsServer::Request> requests = m_server->Requests();
        if (requests.isEmpty())
            return QStringLiteral("(no request)");
        const QUrl url = QUrl::fromEncoded("https://host" + requests.first().target);
        m_server->ClearRecords();
        return QUrlQuery(url).queryItemValue("key");
    };
    const QStringList search = {"search", "--keywords", keywords, "--output", "out.csv"};

    // The keyring entry is cleared through the program and the plain settings value removed
    // directly, so no key is stored anywhere before the first run.
    QCOMPARE(Run({"key", "clear"}, {}, QByteArray()).exitCode, 0);
    QSettings settings("Pelmont", "Korvelo");
    settings.remove("Settings/APIkey");
    settings.sync();

    // No key anywhere: a clear message, status 2, nothing sent, nothing written.
    Result result = Run(search, {}, QByteArray());
    // Status 2 without a key, before any request or output file.
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.startsWith("No API key."));
    QCOMPARE(m_server->Requests().size(), 0);
    QVERIFY(!QFile::exists(Path("out.csv")));

    // The plain settings value is read when the keyring holds nothing.
    settings.setValue("Settings/APIkey", QString::fromLatin1(plainKey));
    settings.sync();
    QCOMPARE(Run(search, {}, QByteArray()).exitCode, 0);
    QCOMPARE(keyOfLastSearch(), QString::fromLatin1(plainKey));

    // key set: the first line of standard input without its line break; the keyring wins.
    result = Run({"key", "set"}, storedKey + "\r\nsecond line\n", QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    settings.sync();
    QVERIFY(!settings.contains("Settings/APIkey")); // moved into the keyring
    QCOMPARE(Run(search, {}, QByteArray()).exitCode, 0);
    QCOMPARE(keyOfLastSearch(), QString::fromLatin1(storedKey));

    // The environment variable wins over the stored key; set but empty, it is not used.
    QCOMPARE(Run(search, {}, EnvironmentKey).exitCode, 0);
    QCOMPARE(keyOfLastSearch(), QString::fromLatin1(EnvironmentKey));
    // A variable set but empty is passed over, and the stored key is used.
    QCOMPARE(Run(search, {}, QByteArray("")).exitCode, 0);
    QCOMPARE(keyOfLastSearch(), QString::fromLatin1(storedKey));

    // An empty key is refused and the stored one stays.
    result = Run({"key", "set"}, "\n", QByteArray());
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QByteArray("API key can not be empty\n"));
    result = Run({"key", "set"}, QByteArray(), QByteArray());
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(Run(search, {}, QByteArray()).exitCode, 0);
    QCOMPARE(keyOfLastSearch(), QString::fromLatin1(storedKey));

    QCOMPARE(Run({"key", "clear"}, {}, QByteArray()).exitCode, 0);
    // The earlier searches wrote out.csv, so it is removed first to make the absence check after
    // the keyless run mean something.
    QFile::remove(Path("out.csv"));
    result = Run(search, {}, QByteArray());
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!QFile::exists(Path("out.csv")));
}

void CliTest::keyCheck_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // Only success writes to standard output; every failure row expects an empty standard output
    // and status 1.
    QTest::newRow("ok") << "ok" << 0 << QByteArray("key: ok\n") << QByteArray();
    QTest::newRow("keyInvalid") << "keyInvalid" << 1 << QByteArray()
                                << "The API key is not valid: set a valid key with 'korvelo-cli "
                                   "key set' and check it with 'korvelo-cli key check'. " +
                                       KeyInvalidMessage.toUtf8() + '\n';
    QTest::newRow("accessNotConfigured")
        << "accessNotConfigured" << 1 << QByteArray()
        << "YouTube Data API v3 is not enabled for this key's project (after enabling it, allow "
           "a few minutes). " +
               AccessNotConfiguredMessage.toUtf8() + '\n';
    // A status without the API's error object gets a generic line naming the status, nothing from
    // the page body.
    QTest::newRow("a status without the API's error")
        << "502" << 1 << QByteArray() << QByteArray("the API answered with status 502\n");
    QTest::newRow("no network") << "refused" << 1 << QByteArray()
                                << QByteArray("no response from the API: check the network\n");
}

void CliTest::keyCheck()
{
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    FakeApi api = StandardApi();
    // key check asks for the details of this fixed video id, so each row varies only that id's
    // answer.
    const QString checkedVideo = QStringLiteral("jNQXAC9IVRw");
    if (answer == "ok")
        api.details.insert(checkedVideo, Response::Json(DetailsBody(VideoJson("jNQXAC9IVRw"))));
    else if (answer == "keyInvalid")
        api.details.insert(checkedVideo, Response::Json(KeyInvalidBody(), 400));
    else if (answer == "accessNotConfigured")
        api.details.insert(checkedVideo, Response::Json(AccessNotConfiguredBody(), 403));
    else if (answer == "502")
        api.details.insert(checkedVideo, Response::Status(502, ErrorPageBody()));
    Serve(*m_server, api);

    // For "refused" the program is pointed at an address where nothing listens, so the server
    // records no request.
    const Result result =
        Run({"key", "check"}, {}, EnvironmentKey, "en_US.UTF-8",
            answer == "refused" ? TestHttpsServer::UnusedBaseAddress() : QString());
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.exitCode, exitCode);
    // One videos.list request, 1 unit.
    const QList<TestHttpsServer::Request> requests = m_server->Requests();
    QCOMPARE(requests.size(), answer == "refused" ? 0 : 1);
    if (!requests.isEmpty())
        QVERIFY(requests[0].target.startsWith("/youtube/v3/videos?id=jNQXAC9IVRw&key="));
}

namespace {

// The next midnight Pacific Time in UTC, as the program shows it with TZ=UTC.
QByteArray ResetLine()
{
    // Computed from the test's own clock, so it matches the program's line as long as both fall in
    // the same quota day.
    return "resets: " +
           QuotaDayAt(QDateTime::currentDateTimeUtc())
               .resetUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
               .toUtf8() +
           '\n';
}

} // namespace

void CliTest::quotaAfterRuns()
{
    // A fresh history: 0 of 100 searches and 0 of 10000 units.
    Result result = Run({"quota"});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, "searches today: 0 of 100\nunits today: 0 of 10000\n" + ResetLine());
    QCOMPARE(result.exitCode, 0);

    // Two searches and three videos' details.
    QCOMPARE(Run({"search", "--keywords", Keywords("Cats\ndogs\n"), "-o", "a.csv"}).exitCode, 0);
    result = Run({"quota"});
    QCOMPARE(result.out, "searches today: 2 of 100\nunits today: 3 of 10000\n" + ResetLine());

    // Failed requests count too: a refused search and a refused video.
    FakeApi api = StandardApi();
    // In the second run the refused dogs search and the refused v2 details both count: 2 + 2 = 4
    // searches and 3 + 2 = 5 units, v1 and v2 being Cats' details requests.
    api.searches.insert("dogs", Response::Json(QuotaExceededBody(), 403));
    api.details.insert("v2", Response::Json(ForbiddenBody(), 403));
    Serve(*m_server, api);
    QCOMPARE(Run({"search", "--keywords", Keywords("Cats\ndogs\n"), "-o", "b.csv", "--on-failure",
                  "continue"})
                 .exitCode,
             0);
    result = Run({"quota"});
    QCOMPARE(result.out, "searches today: 4 of 100\nunits today: 5 of 10000\n" + ResetLine());
    QCOMPARE(result.exitCode, 0);

    // Another key counts apart; --no-history runs are not kept, so not counted.
    result = Run({"quota"}, {}, "Another-Key_5521");
    QCOMPARE(result.out, "searches today: 0 of 100\nunits today: 0 of 10000\n" + ResetLine());
    QCOMPARE(
        Run({"search", "--keywords", Keywords("Cats\n"), "-o", "c.csv", "--no-history"}).exitCode,
        0);
    // The run without history made requests but added nothing: the count stays 4.
    QVERIFY(Run({"quota"}).out.startsWith("searches today: 4 of 100\n"));

    // No key: nothing to count.
    QCOMPARE(Run({"key", "clear"}, {}, QByteArray()).exitCode, 0);
    QSettings settings("Pelmont", "Korvelo");
    settings.remove("Settings/APIkey");
    settings.sync();
    // Without a key, quota fails with status 2 like a search and prints nothing on standard
    // output.
    result = Run({"quota"}, {}, QByteArray());
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.err.startsWith("No API key."));
    QCOMPARE(result.out, QByteArray());
}

void CliTest::searchWarnsWhenSearchesRunShort()
{
    QSettings settings("Pelmont", "Korvelo");
    // The limit comes from the settings. The guard removes the whole Quota group when the function
    // ends, on failure too, so later functions see the default of 100.
    settings.setValue("Quota/SearchesPerDay", 3);
    settings.sync();
    const auto restore = qScopeGuard([&] {
        settings.remove("Quota");
        settings.sync();
    });

    // Two searches of three: no word about it.
    Result result = Run({"search", "--keywords", Keywords("Cats\n\ndogs\n"), "-o", "a.csv"});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(Run({"quota"}).out.startsWith("searches today: 2 of 3\n"));

    // Two more, one left: a line before the first request, and the run goes on.
    m_server->ClearRecords();
    result = Run({"search", "--keywords", Keywords("Cats\ndogs\n"), "-o", "b.csv"});
    const QString clock = QLocale(QStringLiteral("en_US"))
                              .toString(QuotaDayAt(QDateTime::currentDateTimeUtc()).resetUtc.time(),
                                        QLocale::ShortFormat);
    // Two needed, one left: the warning names both numbers and the reset time, and the run is not
    // stopped.
    QCOMPARE(result.err, "This run needs 2 searches; 1 is left today (resets at " + clock.toUtf8() +
                             "). Going on; searches past the daily limit will fail.\n");
    QCOMPARE(result.exitCode, 0);
    // 2 searches and 3 details requests: the search past the limit is still sent, and the local
    // server answers it normally.
    QCOMPARE(m_server->Requests().size(), 5);
    QCOMPARE(CsvRanks(ReadAll(Path("b.csv"))), QList<int>({1, 3, 4}));
}

void CliTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // Each message is compared as a prefix of standard error, so a row may give just its start.
    QTest::newRow("no command") << QStringList() << QByteArray("Usage: korvelo-cli COMMAND");
    QTest::newRow("unknown command") << QStringList{"find"}
                                     << QByteArray("korvelo-cli: unknown command 'find'\n"
                                                   "Try 'korvelo-cli --help'.\n");
    QTest::newRow("search without keywords")
        << QStringList{"search", "--output", "a.csv"}
        << QByteArray("korvelo-cli: --keywords FILE is required\n"
                      "Try 'korvelo-cli search --help'.\n");
    QTest::newRow("search without output")
        << QStringList{"search", "--keywords", "k.txt"}
        << QByteArray("korvelo-cli: at least one --output FILE is required\n");
    QTest::newRow("unknown extension")
        << QStringList{"search", "--keywords", "k.txt", "--output", "a.csv", "--output", "b.txt"}
        << QByteArray("korvelo-cli: cannot tell the format of output 'b.txt'");
    // With no extension at all the format cannot be told either, for convert as for search.
    QTest::newRow("no extension") << QStringList{"convert", "p.kvo", "--output", "report"}
                                  << QByteArray("korvelo-cli: cannot tell the format");
    QTest::newRow("bad on-failure")
        << QStringList{"search", "--keywords", "k.txt", "--output", "a.csv", "--on-failure", "yes"}
        << QByteArray("korvelo-cli: --on-failure takes ask, continue or stop, not 'yes'\n");
    QTest::newRow("option without value")
        << QStringList{"search", "--output", "a.csv", "--keywords"}
        << QByteArray("korvelo-cli: option '--keywords' needs");
    QTest::newRow("unknown option") << QStringList{"search", "--key", "abc"}
                                    << QByteArray("korvelo-cli: unknown option '--key'\n");
    QTest::newRow("stray argument")
        << QStringList{"search", "--keywords", "k.txt", "--output", "a.csv", "extra"}
        << QByteArray("korvelo-cli: unexpected argument 'extra'\n");
    QTest::newRow("convert without project") << QStringList{"convert", "--output", "a.csv"}
                                             << QByteArray("korvelo-cli: the project file");
    QTest::newRow("convert without output")
        << QStringList{"convert", "p.kvo"} << QByteArray("korvelo-cli: at least one --output");
    QTest::newRow("unknown column")
        << QStringList{"convert", "p.kvo", "--output", "a.csv", "--sort", "Popularity"}
        << QByteArray("korvelo-cli: unknown column 'Popularity'");
    // Column numbers run from 0 to 10, so 11 is refused like an unknown name.
    QTest::newRow("column out of range")
        << QStringList{"convert", "p.kvo", "--output", "a.csv", "--sort", "11"}
        << QByteArray("korvelo-cli: unknown column '11'");
    QTest::newRow("key without action")
        << QStringList{"key"} << QByteArray("korvelo-cli: 'key' needs 'set', 'clear' or 'check'");
    // Each of these rows carries a secret-looking key, and usageErrors checks that standard error
    // never repeats it, whichever way it was given.
    QTest::newRow("key on the command line")
        << QStringList{"key", "set", "AIzaSecret"}
        << QByteArray("korvelo-cli: 'key set' takes no arguments: the key is read from "
                      "standard input, never from the command line\n");
    // Wherever the parser would hand the argument, it is not repeated.
    QTest::newRow("key after --")
        << QStringList{"key", "set", "--", "-AIzaSecret"}
        << QByteArray("korvelo-cli: 'key set' takes no arguments: the key is read from ");
    QTest::newRow("key as an option")
        << QStringList{"key", "set", "--key=AIzaSecret"}
        << QByteArray("korvelo-cli: 'key set' takes no arguments: the key is read from ");
    QTest::newRow("unknown key action")
        << QStringList{"key", "store"}
        << QByteArray("korvelo-cli: unknown key action 'store': use 'set', 'clear' or 'check'\n"
                      "Try 'korvelo-cli key --help'.\n");
    QTest::newRow("help of an unknown command")
        << QStringList{"help", "find"} << QByteArray("korvelo-cli: unknown command 'find'\n");
    QTest::newRow("option given twice")
        << QStringList{"search", "--keywords", "a.txt", "--keywords", "b.txt", "-o", "a.csv"}
        << QByteArray("korvelo-cli: --keywords is given more than once\n");
    // "--name=" is an empty value, not a way to take the next word.
    QTest::newRow("empty value after =")
        << QStringList{"search", "--keywords=", "-o", "a.csv"}
        << QByteArray("korvelo-cli: the keyword file name is empty\n");
    QTest::newRow("second project")
        << QStringList{"convert", "p.kvo", "q.kvo", "-o", "a.csv"}
        << QByteArray("korvelo-cli: unexpected argument 'q.kvo': only one project file is "
                      "converted at a time\n");
    QTest::newRow("summary: project output extension")
        << QStringList{"summary", "p.kvo", "-o", "a.csv", "-o", "b.kvo"}
        << QByteArray("korvelo-cli: cannot tell the format of summary output 'b.kvo': use an "
                      "extension .csv, .html, .htm or .svg\n"
                      "Try 'korvelo-cli summary --help'.\n");
    QTest::newRow("summary: no extension")
        << QStringList{"summary", "p.kvo", "-o", "report"}
        << QByteArray("korvelo-cli: cannot tell the format of summary output 'report'");
    QTest::newRow("summary without project")
        << QStringList{"summary", "-o", "a.csv"}
        << QByteArray("korvelo-cli: the project file to summarize is missing\n");
    QTest::newRow("summary without output")
        << QStringList{"summary", "p.kvo"} << QByteArray("korvelo-cli: at least one --output");
    QTest::newRow("summary: second project")
        << QStringList{"summary", "p.kvo", "q.kvo", "-o", "a.csv"}
        << QByteArray("korvelo-cli: unexpected argument 'q.kvo': only one project file is "
                      "summarized at a time\n");
    // A well-formed but impossible date, a date in another form and a date with a time are refused
    // alike.
    QTest::newRow("summary: impossible day")
        << QStringList{"summary", "p.kvo", "-o", "a.csv", "--as-of", "2024-02-30"}
        << QByteArray("korvelo-cli: --as-of takes a date as YYYY-MM-DD, not '2024-02-30'\n");
    QTest::newRow("summary: day in another form")
        << QStringList{"summary", "p.kvo", "-o", "a.csv", "--as-of", "1/31/24"}
        << QByteArray("korvelo-cli: --as-of takes a date as YYYY-MM-DD, not '1/31/24'\n");
    QTest::newRow("summary: day with a time")
        << QStringList{"summary", "p.kvo", "-o", "a.csv", "--as-of=2024-01-31T10:00"}
        << QByteArray("korvelo-cli: --as-of takes a date as YYYY-MM-DD, not ");
    QTest::newRow("summary: as-of given twice")
        << QStringList{"summary", "p.kvo",      "-o",      "a.csv",
                       "--as-of", "2024-01-31", "--as-of", "2024-02-01"}
        << QByteArray("korvelo-cli: --as-of is given more than once\n");
    QTest::newRow("search: summary extension")
        << QStringList{"search", "--keywords", "k.txt", "-o", "a.csv", "--summary", "s.kvo"}
        << QByteArray("korvelo-cli: cannot tell the format of summary output 's.kvo'");
    QTest::newRow("history export without outputs")
        << QStringList{"history", "export", "1"}
        << QByteArray("korvelo-cli: at least one --output FILE is required\n"
                      "Try 'korvelo-cli history export --help'.\n");
    QTest::newRow("history export: summary extension")
        << QStringList{"history", "export", "1", "--summary", "s.kvo"}
        << QByteArray("korvelo-cli: cannot tell the format of summary output 's.kvo'");
    QTest::newRow("ideas: project output extension")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "-o", "b.kvo"}
        << QByteArray("korvelo-cli: cannot tell the format of ideas output 'b.kvo': use an "
                      "extension .csv, .html or .htm\n"
                      "Try 'korvelo-cli ideas --help'.\n");
    QTest::newRow("ideas: svg") << QStringList{"ideas", "p.kvo", "-o", "a.svg"}
                                << QByteArray("korvelo-cli: cannot tell the format of ideas "
                                              "output 'a.svg'");
    QTest::newRow("ideas without project")
        << QStringList{"ideas", "-o", "a.csv"}
        << QByteArray("korvelo-cli: the project file to take ideas from is missing");
    QTest::newRow("ideas without output")
        << QStringList{"ideas", "p.kvo"} << QByteArray("korvelo-cli: at least one --output");
    QTest::newRow("ideas: second project")
        << QStringList{"ideas", "p.kvo", "q.kvo", "-o", "a.csv"}
        << QByteArray("korvelo-cli: unexpected argument 'q.kvo': ideas come from one project "
                      "file at a time\n");
    QTest::newRow("ideas: min-videos 1")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--min-videos", "1"}
        << QByteArray("korvelo-cli: --min-videos takes a whole number of 2 or more, not '1'\n"
                      "Try 'korvelo-cli ideas --help'.\n");
    QTest::newRow("ideas: min-videos not a number")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--min-videos=two"}
        << QByteArray("korvelo-cli: --min-videos takes a whole number of 2 or more, not 'two'");
    // A number too large for 32 bits is refused like text, not cut to a smaller value.
    QTest::newRow("ideas: min-videos beyond 32 bits")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--min-videos", "99999999999"}
        << QByteArray("korvelo-cli: --min-videos takes a whole number of 2 or more, not "
                      "'99999999999'");
    QTest::newRow("ideas: top 0")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--top", "0"}
        << QByteArray("korvelo-cli: --top takes a whole number of 1 or more, not '0'\n");
    // A sign is refused for --top. ideasOptions shows blanks around a --min-videos value are
    // accepted.
    QTest::newRow("ideas: top with a sign")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--top", "+5"}
        << QByteArray("korvelo-cli: --top takes a whole number of 1 or more, not '+5'\n");
    QTest::newRow("ideas: top given twice")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--top", "5", "--top", "6"}
        << QByteArray("korvelo-cli: --top is given more than once\n");
    QTest::newRow("ideas takes no sort")
        << QStringList{"ideas", "p.kvo", "-o", "a.csv", "--sort", "Views"}
        << QByteArray("korvelo-cli: unknown option '--sort'\n");
    QTest::newRow("history export: ideas extension")
        << QStringList{"history", "export", "1", "--ideas", "i.kvo"}
        << QByteArray("korvelo-cli: cannot tell the format of ideas output 'i.kvo'");
    // Each option belongs to certain commands: --ideas is unknown to search and --summary to
    // convert.
    QTest::newRow("search takes no ideas")
        << QStringList{"search", "--keywords", "k.txt", "-o", "a.csv", "--ideas", "i.csv"}
        << QByteArray("korvelo-cli: unknown option '--ideas'\n");
    QTest::newRow("convert takes no summary")
        << QStringList{"convert", "p.kvo", "-o", "a.csv", "--summary", "s.csv"}
        << QByteArray("korvelo-cli: unknown option '--summary'\n");
}

void CliTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    const Result result = Run(arguments);
    // Every usage error ends with status 2, nothing on standard output, no request and no file:
    // these rows write no keyword file first, so the folder stays empty.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith(message), result.err.constData());
    QVERIFY(!result.err.contains("AIzaSecret"));
    QCOMPARE(m_server->Requests().size(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 0);
}

void CliTest::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("usage");

    QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: korvelo-cli COMMAND");
    QTest::newRow("help search") << QStringList{"help", "search"}
                                 << QByteArray("Usage: korvelo-cli search --keywords FILE");
    // --help anywhere in the arguments prints the usage with status 0, even when the rest would be
    // a usage error.
    QTest::newRow("search --help wins over errors")
        << QStringList{"search", "--output", "x.txt", "--help"}
        << QByteArray("Usage: korvelo-cli search --keywords FILE");
    QTest::newRow("convert -h") << QStringList{"convert", "-h"}
                                << QByteArray("Usage: korvelo-cli convert PROJECT.kvo");
    QTest::newRow("key --help") << QStringList{"key", "--help"}
                                << QByteArray("Usage: korvelo-cli key set\n");
    QTest::newRow("key clear --help")
        << QStringList{"key", "clear", "--help"} << QByteArray("Usage: korvelo-cli key clear\n");
    QTest::newRow("help key set") << QStringList{"help", "key", "set"}
                                  << QByteArray("Usage: korvelo-cli key set\n");
    QTest::newRow("summary --help")
        << QStringList{"summary", "--help"}
        << QByteArray("Usage: korvelo-cli summary PROJECT.kvo --output FILE");
    // Only the start of the version line is fixed.
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray("korvelo-cli 1.");
}

void CliTest::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, usage);

    const Result result = Run(arguments);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(usage), result.out.constData());
    QVERIFY(result.out.endsWith('\n'));
    QCOMPARE(result.err, QByteArray());
    // The help is wrapped to a terminal's 80 columns.
    for (const QByteArray& line : result.out.split('\n'))
        QVERIFY2(QString::fromUtf8(line).size() <= 80, line.constData());
}

void CliTest::exitStatusTwoAsDocumented_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("apiKey"); // null: none

    // Each case given in the help's sentence for status 2 gets one row here.
    QTest::newRow("usage error") << QStringList{"search", "--output", "a.csv"} << EnvironmentKey;
    QTest::newRow("no API key") << QStringList{"search", "--keywords", "k.txt", "-o", "a.csv"}
                                << QByteArray();
    QTest::newRow("a run the history does not hold")
        << QStringList{"history", "export", "7", "-o", "a.csv"} << EnvironmentKey;
    QTest::newRow("a keyword the history does not hold")
        << QStringList{"history", "trend", "cats", "-o", "a.csv"} << EnvironmentKey;
}

void CliTest::exitStatusTwoAsDocumented()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, apiKey);

    // What the program does...
    Keywords("cats\n");
    // A null key also clears the stored keys, so the program finds none at all.
    if (apiKey.isNull()) {
        QCOMPARE(Run({"key", "clear"}, {}, QByteArray()).exitCode, 0);
        QSettings settings("Pelmont", "Korvelo");
        settings.remove("Settings/APIkey");
        settings.sync();
    }
    QCOMPARE(Run(arguments, {}, apiKey).exitCode, 2);
    QVERIFY(!QFile::exists(Path("a.csv")));

    // ...is what its help and the README say.
    const QString documented = QStringLiteral(
        "2 a usage error, no API key, or a run or keyword the history does not hold");
    const Result help = Run({"--help"});
    QVERIFY2(QString::fromUtf8(help.out).simplified().contains(documented), help.out.constData());
    QFile readme(QStringLiteral(KORVELO_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(readme.readAll()).simplified().contains(documented));
}

void CliTest::sortHelpNamesTheColumns()
{
    const Result result = Run({"convert", "--help"});
    QCOMPARE(result.exitCode, 0);
    // Each column appears as its number, a blank and its caption, in the order of ResultColumns.
    for (int column = 0; column < ResultColumnCount; ++column) {
        const QByteArray entry =
            QByteArray::number(column) + ' ' + ResultColumns()[size_t(column)].caption;
        QVERIFY2(result.out.contains(entry), entry.constData());
    }
}

namespace {

// A project of four rows whose columns each sort differently; written by hand, CR LF lines.
const QList<QByteArray>& ProjectRows()
{
    // Counting fields from 0, 12 is the like count, 14 the views, 16 the comments, 17 the keyword,
    // 18 the results and 19 the rank, as ProjectCsvLine shows. a2 has no like count and g5 an
    // unreadable date.
    static const QList<QByteArray> rows = {
        Fields({"a1", "3/2/21", "",  "",  "",   "beta", "",  "",      "",    "",
                "0",  "",       "5", "0", "50", "0",    "1", "alpha", "100", "1"}),
        Fields({"a2", "12/25/20", "", "",  "",    "Alpha", "",  "",      "",    "",
                "0",  "",         "", "0", "700", "0",     "3", "alpha", "100", "2"}),
        Fields({"g5", "not a date", "",   "",  "",  "alpha", "",  "",      "",  "",
                "0",  "",           "12", "0", "3", "0",     "0", "gamma", "9", "5"}),
        Fields({"g6", "1/1/22", "",  "",  "",   "Gamma", "",  "",      "",  "",
                "0",  "",       "9", "0", "80", "0",     "4", "gamma", "9", "6"}),
    };
    return rows;
}

QByteArray ProjectBytes()
{
    // No BOM here: the program reads project files without one, while its own written projects
    // start with one.
    QByteArray bytes = "2\r\nalpha\r\ngamma\r\n4\r\n";
    for (const QByteArray& row : ProjectRows())
        bytes += row + "\r\n";
    return bytes;
}

// The CSV lines convert writes for these rows in en_US. The In Title flags show case is ignored:
// "Alpha" holds alpha and "Gamma" holds gamma.
QByteArray ProjectCsvLine(int rank)
{
    switch (rank) {
    case 1:
        return "\"1\",\"alpha\",\"http://www.youtube.com/watch?v=a1\",\"beta\",\"N\",\"N\","
               "\"3/2/21\",\"50\",\"5\",\"1\",\"100\"\r\n";
    case 2:
        return "\"2\",\"alpha\",\"http://www.youtube.com/watch?v=a2\",\"Alpha\",\"Y\",\"N\","
               "\"12/25/20\",\"700\",\"\",\"3\",\"100\"\r\n";
    case 5:
        return "\"5\",\"gamma\",\"http://www.youtube.com/watch?v=g5\",\"alpha\",\"N\",\"N\","
               "\"not a date\",\"3\",\"12\",\"0\",\"9\"\r\n";
    case 6:
        return "\"6\",\"gamma\",\"http://www.youtube.com/watch?v=g6\",\"Gamma\",\"Y\",\"N\","
               "\"1/1/22\",\"80\",\"9\",\"4\",\"9\"\r\n";
    }
    return QByteArray();
}

} // namespace

void CliTest::convertSorts_data()
{
    QTest::addColumn<QStringList>("sorts");
    QTest::addColumn<QList<int>>("order");

    // Each --sort acts like a click on that column's header: the first click sorts numbers most
    // first and text ascending, and a second click on the same column reverses it.
    QTest::newRow("no sort: file order") << QStringList() << QList<int>{1, 2, 5, 6};
    QTest::newRow("Views: most first") << QStringList{"Views"} << QList<int>{2, 6, 1, 5};
    QTest::newRow("Views twice: fewest first")
        << QStringList{"Views", "Views"} << QList<int>{5, 1, 6, 2};
    // Column names ignore letter case, and 7 is the number of Views, so this is three clicks on
    // the same column.
    QTest::newRow("Views three times")
        << QStringList{"views", "7", "VIEWS"} << QList<int>{2, 6, 1, 5};
    QTest::newRow("#: highest first") << QStringList{"#"} << QList<int>{6, 5, 2, 1};
    QTest::newRow("Title: text ascending") << QStringList{"Title"} << QList<int>{5, 2, 1, 6};
    // Each column keeps its own flag: the second Title click is descending.
    QTest::newRow("Title, Views, Title")
        << QStringList{"Title", "Views", "Title"} << QList<int>{6, 1, 2, 5};
    // Dates sort ascending on the first click, with the unreadable "not a date" before all
    // readable ones.
    QTest::newRow("Uploaded: unreadable first")
        << QStringList{"Uploaded"} << QList<int>{5, 2, 1, 6};
    // a2's empty like count sorts as 0: 12, 9, 5, then empty.
    QTest::newRow("Likes: empty counts as 0") << QStringList{"Likes"} << QList<int>{5, 6, 1, 2};
    // Results is 100, 100, 9, 9. Rows with equal results keep the order the Views sort gave them:
    // 2 before 1, 6 before 5.
    QTest::newRow("Views then Results: equal rows keep their order")
        << QStringList{"Views", "10"} << QList<int>{2, 1, 6, 5};
    QTest::newRow("In Title: N before Y") << QStringList{"In Title"} << QList<int>{1, 5, 2, 6};
}

void CliTest::convertSorts()
{
    QFETCH(QStringList, sorts);
    QFETCH(QList<int>, order);

    WriteAll(Path("project.kvo"), ProjectBytes());
    QStringList arguments = {"convert", "project.kvo", "--output", "sorted.csv"};
    // Each column goes in its own --sort option, in the order of the row's list.
    for (const QString& column : sorts)
        arguments << "--sort" << column;
    const Result result = Run(arguments);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);

    QByteArray expected = Bom + CsvHeader(",");
    for (int rank : order)
        expected += ProjectCsvLine(rank);
    QCOMPARE(ReadAll(Path("sorted.csv")), expected);
}

void CliTest::convertWritesSortedProject()
{
    WriteAll(Path("project.kvo"), ProjectBytes());
    const Result result =
        Run({"convert", "project.kvo", "--sort", "Views", "--sort", "Views", "-o", "again.kvo"});
    QCOMPARE(result.exitCode, 0);

    const QList<QByteArray>& rows = ProjectRows();
    // Views twice sorts fewest first: g5 with 3, a1 50, g6 80, a2 700. Each row is written as
    // read, rank included; only the order changes and a BOM is added.
    const QByteArray expected = Bom + "2\r\nalpha\r\ngamma\r\n4\r\n" + rows[2] + "\r\n" + rows[0] +
                                "\r\n" + rows[3] + "\r\n" + rows[1] + "\r\n";
    QCOMPARE(ReadAll(Path("again.kvo")), expected);
}

void CliTest::convertFailures_data()
{
    QTest::addColumn<QByteArray>("project"); // empty: no such file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<int>>("ranks"); // -1: the output is not written
    QTest::addColumn<QByteArray>("err");

    const QList<QByteArray>& rows = ProjectRows();
    // Twelve fields, too few for a row line, so reading the thirteenth fails with the index 12 in
    // the message.
    const QByteArray shortRow = "a\x01"
                                "b\x01"
                                "c\x01"
                                "d\x01"
                                "e\x01"
                                "f\x01"
                                "g\x01"
                                "h\x01"
                                "i\x01"
                                "j\x01"
                                "0\x01"
                                "k\x01";
    // The count says 3 rows but loading stops at the short one: a1 is written, a2 after it is not,
    // and the status is 1.
    QTest::newRow("short row line: rows before it are written")
        << "1\r\nalpha\r\n3\r\n" + rows[0] + "\r\n" + shortRow + "\r\n" + rows[1] + "\r\n"
        << 1 << QList<int>{1} << QByteArray("korvelo-cli: List index out of bounds (12)\n");
    // Nothing loaded: no output replaces a file with an empty table.
    QTest::newRow("bad count line: outputs untouched")
        << QByteArray("two\r\n") << 1 << QList<int>{-1}
        << QByteArray("korvelo-cli: 'two' is not a valid integer value.\n");
    QTest::newRow("a keyword list: outputs untouched")
        << QByteArray("home espresso\nmilk frother\n") << 1 << QList<int>{-1}
        << QByteArray("korvelo-cli: 'home espresso' is not a valid integer value.\n");
    // Three keyword lines are announced but only one follows: the output is written with no row,
    // and the status is 1.
    QTest::newRow("keyword count beyond the file: the keyword lines read are written")
        << QByteArray("3\r\nalpha\r\n") << 1 << QList<int>{}
        << QByteArray("korvelo-cli: List index out of bounds (");
    QTest::newRow("missing file: outputs untouched")
        << QByteArray() << 1 << QList<int>{-1} << QByteArray("korvelo-cli: Cannot open file \"");
    // A file holding only the BOM loads nothing without failure: the header alone, status 0.
    QTest::newRow("empty file loads nothing")
        << QByteArray("\xEF\xBB\xBF") << 0 << QList<int>{} << QByteArray();
}

void CliTest::convertFailures()
{
    QFETCH(QByteArray, project);
    QFETCH(int, exitCode);
    QFETCH(QList<int>, ranks);
    QFETCH(QByteArray, err);

    // An empty project column means no file is written, so the program meets a missing file.
    if (!project.isEmpty())
        WriteAll(Path("project.kvo"), project);
    const Result result = Run({"convert", "project.kvo", "--output", "out.csv"});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.startsWith(err), result.err.constData());
    // The single value -1 marks rows where no output may exist; any other list is compared with
    // the ranks in the written CSV.
    if (ranks == QList<int>{-1}) {
        QVERIFY(!QFile::exists(Path("out.csv")));
    } else {
        const QByteArray csv = ReadAll(Path("out.csv"));
        QVERIFY(csv.startsWith(Bom + CsvHeader(",")));
        QCOMPARE(CsvRanks(csv), ranks);
    }

    // An output that cannot be written is reported; the others are still written.
    if (exitCode == 0) {
        const Result partly =
            Run({"convert", "project.kvo", "-o", "missing/dir/out.html", "-o", "ok.html"});
        QCOMPARE(partly.exitCode, 1);
        QVERIFY2(partly.err.startsWith("korvelo-cli: Cannot create file \""),
                 partly.err.constData());
        QVERIFY(QFile::exists(Path("ok.html")));
    }
}

namespace {

// Thirteen captions; the de_DE row of summaryWritesEveryForm makes its form by replacing each ","
// between fields with ";".
const QByteArray SummaryHeader =
    "\"Keyword\",\"Videos\",\"Results\",\"Median views\",\"Median views per day\","
    "\"Median age (days)\",\"In title\",\"In description\",\"Engagement\",\"Score\","
    "\"Median subscribers\",\"Small channels\",\"Short videos\"\r\n";

} // namespace

void CliTest::summaryWritesEveryForm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("points");

    // As of 2022-01-11: alpha's videos are 315 and 382 days old (0.16 and 1.83 views a day),
    // gamma's dated one 10 days (8 a day). The project's dates are en_US short dates: under
    // de_DE they read as month/day/year too.
    QTest::newRow("en_US") << "en_US.UTF-8"
                           << Bom + SummaryHeader +
                                  "\"alpha\",\"2\",\"100\",\"375\",\"1\",\"349\",\"50\",\"0\","
                                  "\"62\",\"6\",\"\",\"\",\"\"\r\n"
                                  "\"gamma\",\"2\",\"9\",\"42\",\"8\",\"10\",\"50\",\"0\","
                                  "\"2081\",\"20\",\"\",\"\",\"\"\r\n"
                           << 2;
    QTest::newRow("de_DE") << "de_DE.UTF-8"
                           << Bom + QByteArray(SummaryHeader).replace("\",\"", "\";\"") +
                                  "\"alpha\";\"2\";\"100\";\"375\";\"1\";\"349\";\"50\";\"0\";"
                                  "\"62\";\"6\";\"\";\"\";\"\"\r\n"
                                  "\"gamma\";\"2\";\"9\";\"42\";\"8\";\"10\";\"50\";\"0\";"
                                  "\"2081\";\"20\";\"\";\"\";\"\"\r\n"
                           << 2;
}

void CliTest::summaryWritesEveryForm()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, csv);
    QFETCH(int, points);

    WriteAll(Path("project.kvo"), ProjectBytes());
    // Four outputs: CSV, HTML by full path, .htm and SVG by the --output= form.
    const Result result = Run({"summary", "project.kvo", "--as-of", "2022-01-11", "-o", "s.csv",
                               "--output", Path("s.html"), "-o", "s.htm", "--output=s.svg"},
                              QByteArray(), EnvironmentKey, locale);
    // "not a date" is said once, whatever the number of outputs.
    QCOMPARE(result.err, QByteArray("1 video is left out of the views per day: its upload date "
                                    "does not read.\n"));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.exitCode, 0);
    // Summary works from the project file alone and sends no request.
    QCOMPARE(m_server->Requests().size(), 0);
    QCOMPARE(ReadAll(Path("s.csv")), csv);

    const QByteArray svg = ReadAll(Path("s.svg"));
    // The SVG draws one point group for each keyword; both keywords here have a point.
    QVERIFY(svg.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    QCOMPARE(svg.count("<g class=\"point\">"), points);
    const QByteArray html = ReadAll(Path("s.html"));
    QVERIFY(html.startsWith(Bom + "<html><head><title>Korvelo Keyword Summary</title>\r\n"));
    // The HTML report holds one table and one chart with the same points as the SVG, and names the
    // as-of date in the locale's short format.
    QCOMPARE(html.count("<table"), 1);
    QCOMPARE(html.count("<svg "), 1);
    QCOMPARE(html.count("<g class=\"point\">"), points);
    QVERIFY(html.contains(locale.startsWith("de") ? "As of 11.01.22." : "As of 1/11/22."));
    QCOMPARE(ReadAll(Path("s.htm")), html);
}

void CliTest::summaryAgesCountToToday()
{
    // One row, uploaded ten days ago.
    const QDate uploaded = QDate::currentDate().addDays(-10);
    // The same month/day/two-digit year form the project files use, such as 1/31/24.
    const QByteArray date = QStringLiteral("%1/%2/%3")
                                .arg(uploaded.month())
                                .arg(uploaded.day())
                                .arg(uploaded.year() % 100, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    // One video with 1000 views for keyword k with 5 results, so views per day is 1000 divided by
    // the age in days.
    WriteAll(Path("project.kvo"),
             "1\r\nk\r\n1\r\n" + Fields({"a1", date, "", "",  "",     "t", "",  "",  "",  "",
                                         "0",  "",   "", "0", "1000", "0", "0", "k", "5", "1"}) +
                 "\r\n");
    const Result result = Run({"summary", "project.kvo", "-o", "s.csv"});
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> lines = ReadAll(Path("s.csv")).split('\n');
    QCOMPARE(lines.size(), 3);
    // Run at midnight, the day may have turned between the file and the run.
    QVERIFY2(lines[1].startsWith("\"k\",\"1\",\"5\",\"1000\",\"100\",\"10\",") ||
                 lines[1].startsWith("\"k\",\"1\",\"5\",\"1000\",\"91\",\"11\","),
             lines[1].constData());
}

void CliTest::summaryOfTheSampleAlikeInEveryLocale()
{
    // The sample's dates are month/day/two-digit year; every reader gets the same figures.
    // A copy beside the outputs: under Wine the program reads the source tree's path otherwise.
    QVERIFY(QFile::copy(QStringLiteral(KORVELO_SAMPLE_PROJECT), Path("sample.kvo")));
    QByteArray first;
    // The same file under four locales. Semicolons between fields are replaced by commas so the
    // de_DE output can be compared with the others.
    for (const char* locale : {"en_US.UTF-8", "C.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"}) {
        const Result result =
            Run({"summary", Path("sample.kvo"), "--as-of", "2024-06-01", "-o", "s.csv"},
                QByteArray(), EnvironmentKey, QString::fromLatin1(locale));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        const QByteArray csv = ReadAll(Path("s.csv")).replace("\";\"", "\",\"");
        if (first.isEmpty()) {
            first = csv;
            // Every keyword has a score.
            for (const QByteArray& line : csv.split('\n').mid(1, 2))
                QVERIFY2(line.split(',').value(9) != "\"\"", line.constData());
        }
        QVERIFY2(csv == first, locale);
    }
}

void CliTest::summaryFailures_data()
{
    QTest::addColumn<QByteArray>("project"); // empty: no such file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("csv"); // empty: the output is not written
    QTest::addColumn<QByteArray>("err");

    const QList<QByteArray>& rows = ProjectRows();
    // One keyword and 3 rows are announced, but the second row line fails: alpha's summary covers
    // a1 alone, with 50 views, 315 days of age and the title "beta" without the keyword.
    QTest::newRow("row line that fails: the rows before it are summarized")
        << "1\r\nalpha\r\n3\r\n" + rows[0] + "\r\nx\x01y\r\n" + rows[1] + "\r\n"
        << 1
        << Bom + SummaryHeader +
               "\"alpha\",\"1\",\"100\",\"50\",\"0\",\"315\",\"0\",\"0\",\"120\",\"1\",\"\",\"\","
               "\"\"\r\n"
        << QByteArray("korvelo-cli: List index out of bounds");
    QTest::newRow("missing file: outputs untouched")
        << QByteArray() << 1 << QByteArray() << QByteArray("korvelo-cli: Cannot open file \"");
    // An empty project gives the header alone with status 0.
    QTest::newRow("empty project: the header alone")
        << QByteArray("\xEF\xBB\xBF") << 0 << Bom + SummaryHeader << QByteArray();
}

void CliTest::summaryFailures()
{
    QFETCH(QByteArray, project);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, err);

    if (!project.isEmpty())
        WriteAll(Path("project.kvo"), project);
    const Result result =
        Run({"summary", "project.kvo", "--as-of", "2022-01-11", "--output", "out.csv"});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.startsWith(err), result.err.constData());
    if (csv.isEmpty())
        QVERIFY(!QFile::exists(Path("out.csv")));
    else
        QCOMPARE(ReadAll(Path("out.csv")), csv);

    // An output that cannot be written is reported; the others are still written.
    if (exitCode == 0) {
        const Result partly =
            Run({"summary", "project.kvo", "-o", "missing/dir/s.svg", "-o", "ok.svg"});
        QCOMPARE(partly.exitCode, 1);
        QVERIFY2(partly.err.startsWith("korvelo-cli: Cannot create file \""),
                 partly.err.constData());
        QVERIFY(QFile::exists(Path("ok.svg")));
    }
}

void CliTest::searchWritesSummary()
{
    const Result result = Run({"search", "--keywords", Keywords("Cats\ndogs\nbirds\n"), "-o",
                               "out.kvo", "--summary", "s.csv", "--summary", "s.svg"});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);

    // The summary of the rows the run wrote, ages counted to today; "birds" found no video.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList keywords;
    ResultsModel model;
    LoadProject(Path("out.kvo"), keywords, model);
    QCOMPARE(model.RowCount(), 3);
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    // Ages count to today, as the search run's summary did.
    std::vector<KeywordSummary> summaries = SummarizeKeywords(model, QDate::currentDate());
    // The run also knew the videos' lengths, which a project file does not keep: v1's 4:13 is
    // not short; v2 has none and v3's "600" does not read.
    summaries[0].shortVideosPercent = 0.0;
    SummaryCsv(summaries, expected, QStringLiteral(","));
    QLocale::setDefault(QLocale::c());
    QCOMPARE(ReadAll(Path("s.csv")), expected.data());
    // Cats' median views are (1234 + 0) / 2 = 617, with v2's missing count read as 0; dogs has
    // v3's 99.
    QVERIFY(expected.data().contains("\r\n\"Cats\",\"2\",\"1500\",\"617\","));
    QVERIFY(expected.data().contains("\r\n\"dogs\",\"1\",\"77\",\"99\","));
    // Two points: Cats and dogs; birds found no video.
    QCOMPARE(ReadAll(Path("s.svg")).count("<g class=\"point\">"), 2);
}

void CliTest::searchSummaryCheckedBeforeTheRun()
{
    // The summary outputs are checked before any request, like the --output ones: one line naming
    // the missing folder, and neither out.csv nor s.csv is created.
    const Result result = Run({"search", "--keywords", Keywords("cats\n"), "-o", "out.csv",
                               "--summary", "missing/s.html", "--summary", "s.csv"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("korvelo-cli: Cannot create file \"" +
                                   QDir::toNativeSeparators(Path("missing/s.html")).toUtf8() +
                                   "\". "),
             result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
    QCOMPARE(m_server->Requests().size(), 0);
    QVERIFY(!QFile::exists(Path("out.csv")));
    QVERIFY(!QFile::exists(Path("s.csv")));
}

void CliTest::sameFileTwiceRefused_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{dir}" stands for the test's folder
    QTest::addColumn<QByteArray>("message");
    const QStringList search{"search", "--keywords", "keywords.txt"};

    // The same name given twice counts as "given more than once", even across --output and
    // --summary.
    QTest::newRow("search: output and summary")
        << search + QStringList{"-o", "x.csv", "--summary", "x.csv"}
        << QByteArray("output 'x.csv' is given more than once\n"
                      "Try 'korvelo-cli search --help'.");
    QTest::newRow("search: output twice") << search + QStringList{"-o", "a.csv", "-o", "a.csv"}
                                          << QByteArray("output 'a.csv' is given more than once");
    // Different spellings that resolve to one path give "the same file", through ".", "..", a full
    // path or a symbolic link.
    QTest::newRow("search: through .")
        << search + QStringList{"-o", "a.csv", "-o", "./a.csv"}
        << QByteArray("outputs 'a.csv' and './a.csv' are the same file");
    QTest::newRow("search: through ..")
        << search + QStringList{"-o", "a.kvo", "--summary", "s.csv", "-o", "sub/../a.kvo"}
        << QByteArray("outputs 'a.kvo' and 'sub/../a.kvo' are the same file");
    QTest::newRow("search: full path")
        << search + QStringList{"-o", "{dir}/a.html", "-o", "a.html"}
        << QByteArray("outputs '{dir}/a.html' and 'a.html' are the same file");
    QTest::newRow("search: link to an output")
        << search + QStringList{"-o", "x.csv", "--summary", "link.csv"}
        << QByteArray("outputs 'x.csv' and 'link.csv' are the same file");
    // dangling.csv points at target.csv, which does not exist yet, and is still found to be the
    // same file as the later output.
    QTest::newRow("search: link to a file not made yet")
        << search + QStringList{"--summary", "dangling.csv", "-o", "target.csv"}
        << QByteArray("outputs 'target.csv' and 'dangling.csv' are the same file");
    QTest::newRow("convert") << QStringList{"convert", "p.kvo", "-o", "a.csv", "-o", "./a.csv"}
                             << QByteArray("outputs 'a.csv' and './a.csv' are the same file\n"
                                           "Try 'korvelo-cli convert --help'.");
    QTest::newRow("summary") << QStringList{"summary", "p.kvo", "-o", "s.svg", "-o", "sub/../s.svg"}
                             << QByteArray("outputs 's.svg' and 'sub/../s.svg' are the same file\n"
                                           "Try 'korvelo-cli summary --help'.");
    QTest::newRow("history export: output and summary")
        << QStringList{"history", "export", "1", "-o", "a.html", "--summary", "a.html"}
        << QByteArray("output 'a.html' is given more than once\n"
                      "Try 'korvelo-cli history export --help'.");
    QTest::newRow("history export: summaries")
        << QStringList{"history", "export", "last", "--summary", "s.csv", "--summary", "./s.csv"}
        << QByteArray("outputs 's.csv' and './s.csv' are the same file");
    QTest::newRow("ideas") << QStringList{"ideas", "p.kvo", "-o", "a.html", "-o", "sub/../a.html"}
                           << QByteArray("outputs 'a.html' and 'sub/../a.html' are the same file\n"
                                         "Try 'korvelo-cli ideas --help'.");
    QTest::newRow("ideas: same name") << QStringList{"ideas", "p.kvo", "-o", "a.csv", "-o", "a.csv"}
                                      << QByteArray("output 'a.csv' is given more than once");
    QTest::newRow("history export: output and ideas")
        << QStringList{"history", "export", "1", "-o", "a.csv", "--ideas", "./a.csv"}
        << QByteArray("outputs 'a.csv' and './a.csv' are the same file");
    QTest::newRow("history export: summary and ideas through a link")
        << QStringList{"history", "export", "1", "--summary", "x.csv", "--ideas", "link.csv"}
        << QByteArray("outputs 'x.csv' and 'link.csv' are the same file");
}

void CliTest::sameFileTwiceRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
#ifdef Q_OS_WIN
    // QFile::link makes a shortcut file there, not a link the file system follows.
    if (QByteArray(QTest::currentDataTag()).contains("link"))
        QSKIP("symbolic links of Unix");
#endif
    // The {dir} placeholder becomes the test folder in both the arguments and the expected
    // message.
    arguments.replaceInStrings("{dir}", m_dir->path());
    message.replace("{dir}", m_dir->path().toUtf8());

    // The names the rows use: the keyword file, x.csv with known content, a folder sub for the
    // "sub/.." paths, and links to x.csv and to the not-yet-made target.csv.
    Keywords("cats\n");
    WriteAll(Path("x.csv"), "previous");
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    QVERIFY(QFile::link("x.csv", Path("link.csv")));
    QVERIFY(QFile::link("target.csv", Path("dangling.csv")));

    const Result result = Run(arguments);
    // Two names for one file are a usage error: status 2, no request, x.csv unchanged, and none of
    // the outputs created.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("korvelo-cli: " + message), result.err.constData());
    QCOMPARE(m_server->Requests().size(), 0);
    QCOMPARE(ReadAll(Path("x.csv")), QByteArray("previous"));
    for (const char* name : {"a.csv", "a.kvo", "a.html", "s.csv", "s.svg", "target.csv"})
        QVERIFY2(!QFile::exists(Path(name)), name);
}

namespace {

// Five rows of two keywords whose titles share phrases; the tags field holds joined tags, which a
// project file cannot split: never read.
QByteArray IdeasProject()
{
    // Every row has the same date and counts except views. Field 7 holds the joined tags, field 14
    // the views and field 17 the keyword.
    const auto row = [](const QByteArray& id, const QByteArray& title, const QByteArray& views,
                        const QByteArray& keyword, const QByteArray& rank) {
        return Fields({id,  "3/2/21", "",    "",  "",  title, "",    "homebaristalatteart",
                       "",  "",       "0",   "",  "1", "0",   views, "0",
                       "1", keyword,  "100", rank}) +
               "\r\n";
    };
    // Two keywords and five rows: e1 and e2 under espresso, l1, l2 and l3 under latte.
    return "2\r\nespresso\r\nlatte\r\n5\r\n" +
           row("e1", "Latte Art at Home", "1000", "espresso", "1") +
           row("e2", "latte art for beginners", "5000", "espresso", "2") +
           row("l1", "Milk Steaming Tips", "200", "latte", "3") +
           row("l2", "Milk Steaming for Latte", "100", "latte", "4") +
           row("l3", "Latte Art Hearts", "50", "latte", "5");
}

const QByteArray IdeasHeader = "\"Idea\",\"Videos\",\"Keywords\",\"Views\",\"Source\"\r\n";

} // namespace

void CliTest::ideasWriteEveryForm()
{
    WriteAll(Path("project.kvo"), IdeasProject());
    const Result result =
        Run({"ideas", "project.kvo", "-o", "i.csv", "--output", Path("i.html"), "--output=i.htm"});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(m_server->Requests().size(), 0);
    // "Latte Art" is in three titles, two of them in this letter case.
    QCOMPARE(ReadAll(Path("i.csv")), Bom + IdeasHeader +
                                         "\"Latte Art\",\"3\",\"2\",\"6050\",\"title\"\r\n"
                                         "\"Milk Steaming\",\"2\",\"1\",\"300\",\"title\"\r\n");
    const QByteArray html = ReadAll(Path("i.html"));
    QVERIFY(html.startsWith(Bom + "<html><head><title>Korvelo Keyword Ideas</title>\r\n"));
    QVERIFY(html.contains("<tr><td>Latte Art</td><td class=\"number\">3</td><td "
                          "class=\"number\">2</td><td class=\"number\">6050</td><td>title</td>"
                          "</tr>"));
    QCOMPARE(ReadAll(Path("i.htm")), html);
}

void CliTest::ideasOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("rows");
    const QByteArray latte = "\"Latte Art\",\"3\",\"2\",\"6050\",\"title\"\r\n";
    const QByteArray milk = "\"Milk Steaming\",\"2\",\"1\",\"300\",\"title\"\r\n";
    QTest::newRow("defaults") << QStringList() << latte + milk;
    // --top keeps the first ideas in the order shown; a limit past the list's end keeps all.
    QTest::newRow("top 1") << QStringList{"--top", "1"} << latte;
    QTest::newRow("top beyond the list") << QStringList{"--top=50"} << latte + milk;
    QTest::newRow("min-videos 3") << QStringList{"--min-videos", "3"} << latte;
    // Blanks around the value are accepted; no phrase is in four titles, so only the header is
    // written.
    QTest::newRow("min-videos with blanks") << QStringList{"--min-videos", " 4 "} << QByteArray();
    QTest::newRow("min-videos 2 and top 5")
        << QStringList{"--min-videos", "2", "--top", "5"} << latte + milk;
}

void CliTest::ideasOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, rows);
    WriteAll(Path("project.kvo"), IdeasProject());
    const Result result = Run(QStringList{"ideas", "project.kvo", "-o", "i.csv"} + options);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(ReadAll(Path("i.csv")), Bom + IdeasHeader + rows);
}

void CliTest::ideasFailures()
{
    // A project that cannot be read: nothing written.
    Result result = Run({"ideas", "missing.kvo", "-o", "i.csv"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.startsWith("korvelo-cli: Cannot open file \""), result.err.constData());
    // A project that cannot be opened gives status 1 before any output is created.
    QVERIFY(!QFile::exists(Path("i.csv")));

    // An output that is no regular file is refused and left as it is; the others are still
    // written.
    WriteAll(Path("project.kvo"), IdeasProject());
    QVERIFY(QDir(m_dir->path()).mkdir("folder.csv"));
    result = Run(
        {"ideas", "project.kvo", "-o", "folder.csv", "-o", "missing/dir/i.html", "-o", "ok.csv"});
    QCOMPARE(result.exitCode, 1);
    // The refused folder may be named by its full native path or as given.
    QVERIFY2(result.err.contains("\"" + QDir::toNativeSeparators(Path("folder.csv")).toUtf8() +
                                 "\". Not a regular file.\n") ||
                 result.err.contains("\"folder.csv\". Not a regular file.\n"),
             result.err.constData());
    QVERIFY2(result.err.contains("Cannot create file \""), result.err.constData());
    QVERIFY(QFileInfo(Path("folder.csv")).isDir());
    // ok.csv is written despite the two failing outputs; only its BOM and header are compared.
    QCOMPARE(ReadAll(Path("ok.csv")).left(Bom.size() + IdeasHeader.size()), Bom + IdeasHeader);

    // A project without keyword lines or rows gives the header alone.
    WriteAll(Path("empty.kvo"), Bom);
    result = Run({"ideas", "empty.kvo", "-o", "empty.csv"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(ReadAll(Path("empty.csv")), Bom + IdeasHeader);
}

// The tests run without a GUI application object; the program under test is started as a separate
// process.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_Cli.moc"
