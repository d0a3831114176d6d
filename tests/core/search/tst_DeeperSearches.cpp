// The deeper search options: reading their values as the command line and the dialog do, the
// times they send, their words, and the run over pages against the local HTTPS server (a failed
// later page, a page of repeats, a resumed line's kept pages, a malformed element on a later
// page), and the searches a run may need.

#include "FakeApi.h"
#include "TestHttpsServer.h"
#include "core/platform/HttpClient.h"
#include "core/quota/QuotaMeter.h"
#include "core/search/SearchRun.h"

#include <QtTest>

namespace {

// Tests the deeper search options and multi-page runs. Each run goes through RunSearch to a local
// HTTPS server whose handler is a FakeApi, and a PagesHost records rows, questions, messages and
// page starts in the order the run makes them. initTestCase must come first, because it creates
// the server and the client shared by every test. Run then installs the handler and clears the
// server's records, so Targets reduces only that run's requests to "endpoint value" pairs. The
// option readers, the time and text helpers and the search counts are checked directly, without
// the server.
const QString Key = QStringLiteral("KEY");

// Records rows as "rank id", questions, messages and further pages, in order; answers the
// questions with answer.
class PagesHost : public SearchHost
{
public:
    void ProcessEvents() override {}
    // Never asks to stop, so every run goes on until it completes, is declined or fails.
    bool StopRequested() const override { return false; }
    bool AskYesNo(const QString& question, const FailedRequest&) override
    {
        // Keeps only the text after the first CRLF, from the second line to the end, so checks
        // match the question without its first line; the FailedRequest is ignored.
        events.append(QStringLiteral("ask ") + question.section(QLatin1String("\r\n"), 1));
        return answer;
    }
    void ShowMessage(const QString& text) override
    {
        events.append(QStringLiteral("message ") + text);
    }
    using SearchHost::AppendRow;
    void AppendRow(std::unique_ptr<VideoRecord> record) override
    {
        // A row reads like "row 13 b1": the rank the run gave, then the video id.
        events.append(QStringLiteral("row %1 %2").arg(record->rank).arg(record->id));
    }
    void PageStarting(qsizetype lineIndex, int page) override
    {
        // The resume test shows that kept pages raise no such event, only pages the run fetches.
        events.append(QStringLiteral("page %1 of line %2").arg(page).arg(lineIndex));
    }

    // The reply to every question; laterPageFails sets it to false to decline.
    bool answer = true;
    QStringList events;
};

// Only the result count and the details mode are set, everything else stays default; details are
// PerVideo unless asked.
SearchOptions Deeper(int results, DetailsRequests details = DetailsRequests::PerVideo)
{
    SearchOptions options;
    options.results = results;
    options.details = details;
    return options;
}

// Ids("a", 1, 3) gives a1, a2, a3; the list is empty when first is past last.
QList<QByteArray> Ids(const QByteArray& name, int first, int last)
{
    QList<QByteArray> ids;
    for (int i = first; i <= last; ++i)
        ids.append(name + QByteArray::number(i));
    return ids;
}

// Each id goes into the fake's videos table under its text form.
void AddVideos(FakeApi& api, const QList<QByteArray>& ids)
{
    for (const QByteArray& id : ids)
        api.videos.insert(QString::fromLatin1(id), VideoJson(id));
}

} // namespace

class DeeperSearchesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void valuesRead_data();
    void valuesRead();
    void timesSent();
    void optionsText();
    void searchesNeeded();
    void laterPageFails_data();
    void laterPageFails();
    void pageOfRepeatsEndsTheKeyword();
    void resumedLineReadsItsKeptPages();
    void malformedElementOnALaterPage();

private:
    // Runs the given lines with the fixed key through the shared client; a null resume starts from
    // the first line.
    RunOutcome Run(const FakeApi& api, const QStringList& lines, PagesHost& host,
                   const SearchOptions& options, const ResumePoint* resume = nullptr);
    QStringList Targets() const;

    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

// Runs once before all tests, so one server and one client serve every test in this class.
void DeeperSearchesTest::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    m_client = std::make_unique<HttpClient>(m_server->CaFile());
}

RunOutcome DeeperSearchesTest::Run(const FakeApi& api, const QStringList& lines, PagesHost& host,
                                   const SearchOptions& options, const ResumePoint* resume)
{
    // The handler is set first, then the records are cleared, so Targets after the run lists only
    // this run's requests, not an earlier test's.
    m_server->SetHandler(api.Handler());
    m_server->ClearRecords();
    return RunSearch(lines, Key, *m_client, host, m_server->BaseAddress(), resume, options);
}

// Turns each recorded request, in order, into its last path segment and one query value.
// "/youtube/v3/search?...&pageToken=P2" gives "search P2", and a first search page without a token
// gives "search " with an empty value. "/youtube/v3/videos?id=a1,a2&..." gives "videos a1,a2".
QStringList DeeperSearchesTest::Targets() const
{
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(
            QString::fromUtf8(request.target)
                .section(QLatin1Char('?'), 0, 0)
                .section(QLatin1Char('/'), -1) +
            QLatin1Char(' ') +
            QUrlQuery(QUrl::fromEncoded("https://h" + request.target))
                .queryItemValue(request.target.contains("/search?") ? "pageToken" : "id"));
    return targets;
}

void DeeperSearchesTest::valuesRead_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // null: refused with problem
    QTest::addColumn<QString>("problem");

    const QString results = QStringLiteral("'%1' is not a number of results: give a whole number "
                                           "from 1 to 500");
    const QString after = QStringLiteral("'%1' is not a date or a number of days: give a date "
                                         "such as 2024-01-31, or days such as 30d");
    const QString before = QStringLiteral("'%1' is not a date: give a date such as 2024-01-31");
    // Results must be a whole number from 1 to 500. Leading zeros are read as the number ("007"
    // gives "7"), while a sign, an exponent or empty text is refused with the message quoting the
    // text as given.
    QTest::newRow("results 1") << "results"
                               << "1"
                               << "1" << QString();
    QTest::newRow("results 500") << "results"
                                 << "500"
                                 << "500" << QString();
    QTest::newRow("results 007") << "results"
                                 << "007"
                                 << "7" << QString();
    QTest::newRow("results 0") << "results"
                               << "0" << QString() << results.arg("0");
    QTest::newRow("results 501") << "results"
                                 << "501" << QString() << results.arg("501");
    QTest::newRow("results ten") << "results"
                                 << "ten" << QString() << results.arg("ten");
    QTest::newRow("results +5") << "results"
                                << "+5" << QString() << results.arg("+5");
    QTest::newRow("results 1e2") << "results"
                                 << "1e2" << QString() << results.arg("1e2");
    QTest::newRow("results empty") << "results"
                                   << "" << QString() << results.arg("");
    // After takes a real date (2024-02-29 is a leap day) or a day count from 1d to 36500d. The d
    // may be in either case and is given back lowercase ("30D" gives "30d"); empty text is
    // accepted as empty.
    QTest::newRow("after date") << "after"
                                << "2024-02-29"
                                << "2024-02-29" << QString();
    QTest::newRow("after days") << "after"
                                << "30D"
                                << "30d" << QString();
    QTest::newRow("after 36500 days") << "after"
                                      << "36500d"
                                      << "36500d" << QString();
    QTest::newRow("after empty") << "after"
                                 << ""
                                 << "" << QString();
    // A non-leap 29 February, month 13, unpadded parts, zero days, 36501 days and a full timestamp
    // are all refused.
    QTest::newRow("after 2023-02-29") << "after"
                                      << "2023-02-29" << QString() << after.arg("2023-02-29");
    QTest::newRow("after month 13") << "after"
                                    << "2024-13-01" << QString() << after.arg("2024-13-01");
    QTest::newRow("after short form") << "after"
                                      << "2024-1-1" << QString() << after.arg("2024-1-1");
    QTest::newRow("after 0 days") << "after"
                                  << "0d" << QString() << after.arg("0d");
    QTest::newRow("after 36501 days") << "after"
                                      << "36501d" << QString() << after.arg("36501d");
    QTest::newRow("after instant")
        << "after"
        << "2024-01-01T00:00:00Z" << QString() << after.arg("2024-01-01T00:00:00Z");
    // Before takes only a date, so a day count or an impossible date gets the date-only message.
    QTest::newRow("before date") << "before"
                                 << "1999-12-31"
                                 << "1999-12-31" << QString();
    QTest::newRow("before days") << "before"
                                 << "30d" << QString() << before.arg("30d");
    QTest::newRow("before 30 February") << "before"
                                        << "2024-02-30" << QString() << before.arg("2024-02-30");
    // Length and order words are case-sensitive and must be one of the listed names; the API's own
    // spelling viewCount is refused.
    QTest::newRow("length short") << "length"
                                  << "short"
                                  << "short" << QString();
    QTest::newRow("length Short") << "length"
                                  << "Short" << QString()
                                  << "'Short' is not a length: give any, short, medium or long";
    QTest::newRow("length huge") << "length"
                                 << "huge" << QString()
                                 << "'huge' is not a length: give any, short, medium or long";
    QTest::newRow("order views") << "order"
                                 << "views"
                                 << "views" << QString();
    QTest::newRow("order viewCount")
        << "order"
        << "viewCount" << QString()
        << "'viewCount' is not an order: give relevance, date, views or rating";
    QTest::newRow("order random")
        << "order"
        << "random" << QString()
        << "'random' is not an order: give relevance, date, views or rating";
}

void DeeperSearchesTest::valuesRead()
{
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    // Receives the problem text when a reader refuses, and each reader then returns nullopt.
    QString given;
    std::optional<QString> read;
    if (option == QLatin1String("results")) {
        const std::optional<int> count = ReadResultsCount(text, given);
        // Numbers and enum values are turned into text so all five readers compare against the one
        // expected column.
        read = count ? std::optional<QString>(QString::number(*count)) : std::nullopt;
    } else if (option == QLatin1String("after")) {
        read = ReadUploadedAfter(text, given);
    } else if (option == QLatin1String("before")) {
        read = ReadUploadedBefore(text, given);
    } else if (option == QLatin1String("length")) {
        const std::optional<VideoLength> length = ReadVideoLength(text, given);
        read = length ? std::optional<QString>(VideoLengthName(*length)) : std::nullopt;
    } else {
        const std::optional<ResultOrder> order = ReadResultOrder(text, given);
        read = order ? std::optional<QString>(ResultOrderName(*order)) : std::nullopt;
    }
    // Accepted means expected is non-null. The "after empty" row's "" is an empty but non-null
    // QString, so it must be read as accepted with empty text, while a QString() row must be
    // refused.
    QCOMPARE(read.has_value(), !expected.isNull());
    if (read)
        QCOMPARE(*read, expected);
    else
        QCOMPARE(given, problem);
}

void DeeperSearchesTest::timesSent()
{
    // Start is 2024-03-31 10:20:30.456 UTC, so 30 days back is 2024-03-01 at the same time of day,
    // and the sent text drops the milliseconds.
    const QDateTime start(QDate(2024, 3, 31), QTime(10, 20, 30, 456), QTimeZone::utc());
    SearchOptions options;
    options.uploadedAfter = QStringLiteral("30d");
    options.uploadedBefore = QStringLiteral("2024-03-31");
    // FixedAtStart turns the relative after value into an instant. The before date stays a plain
    // date until PublishedText sends it as midnight UTC.
    const SearchOptions fixed = FixedAtStart(options, start);
    QCOMPARE(fixed.uploadedAfter, QStringLiteral("2024-03-01T10:20:30Z"));
    QCOMPARE(fixed.uploadedBefore, QStringLiteral("2024-03-31"));
    // Fixed once: a later start changes nothing.
    QCOMPARE(FixedAtStart(fixed, start.addDays(3)).uploadedAfter, fixed.uploadedAfter);
    QCOMPARE(PublishedText(fixed.uploadedAfter, start.addDays(3)),
             QStringLiteral("2024-03-01T10:20:30Z"));
    QCOMPARE(PublishedText(options.uploadedBefore, start), QStringLiteral("2024-03-31T00:00:00Z"));
    // An unset time gives empty text, so nothing is sent for it.
    QCOMPARE(PublishedText(QString(), start), QString());
    // At start the after instant, 1 March, comes before 31 March, so there is no conflict.
    QCOMPARE(OptionsConflict(options, start), QString());
    // A month later, 30 days back is after the before date.
    QCOMPARE(OptionsConflict(options, start.addDays(31)),
             QStringLiteral("the uploaded-after date (30d) must come before the uploaded-before "
                            "date (2024-03-31)"));

    // The search address: the keys after region and language, pageToken last, encoded.
    options.region = QStringLiteral("FR");
    options.length = VideoLength::Long;
    options.order = ResultOrder::Date;
    // The fixed instant is sent as it is, while the before date gains T00:00:00Z. The keyword "A
    // b" is lowered and its blank sent as %20, and the token's +, /, = and & are percent-encoded.
    options.uploadedAfter = fixed.uploadedAfter;
    // A key that holds the template's count is taken as it is.
    QCOMPARE(BuildSearchPageAddress(QStringLiteral("A b"),
                                    QStringLiteral("K&maxResults=20&type=video"), options, 17,
                                    QStringLiteral("CDIQ+/=&x"), QStringLiteral("https://h")),
             QStringLiteral("https://h/youtube/v3/search?key=K&maxResults=20&type=video&part="
                            "snippet&q=a%20b&maxResults=17&type=video&regionCode=FR&"
                            "publishedAfter=2024-03-01T10:20:30Z&publishedBefore=2024-03-31T00:00:"
                            "00Z&videoDuration=long&order=date&pageToken=CDIQ%2B%2F%3D%26x"));
}

void DeeperSearchesTest::optionsText()
{
    SearchOptions options;
    options.results = 100;
    options.uploadedAfter = QStringLiteral("2024-01-01");
    options.uploadedBefore = QStringLiteral("2024-06-01");
    options.length = VideoLength::Medium;
    options.order = ResultOrder::Views;
    // Each set option is named in the order results, after, before, length, order; unset options
    // are left out.
    QCOMPARE(SearchOptionsText(options),
             QStringLiteral("100 results, uploaded after 2024-01-01, uploaded before 2024-06-01, "
                            "length medium, order by views"));
    options = SearchOptions();
    options.uploadedAfter = QStringLiteral("30d");
    // A day count reads as "the last 30 days", and 1d uses the singular "day".
    QCOMPARE(SearchOptionsText(options), QStringLiteral("uploaded in the last 30 days"));
    options.uploadedAfter = QStringLiteral("1d");
    QCOMPARE(SearchOptionsText(options), QStringLiteral("uploaded in the last day"));
    // A fixed instant is shown with a space in place of T and UTC in place of Z.
    options.uploadedAfter = QStringLiteral("2024-03-01T10:20:30Z");
    QCOMPARE(SearchOptionsText(options), QStringLiteral("uploaded after 2024-03-01 10:20:30 UTC"));
    QVERIFY(SearchOptions().IsDefault());
    // Pages per keyword is the result count over 50, rounded up: 51 needs 2 pages and 500 needs
    // 10.
    QCOMPARE(PagesPerKeyword(Deeper(20)), 1);
    QCOMPARE(PagesPerKeyword(Deeper(50)), 1);
    QCOMPARE(PagesPerKeyword(Deeper(51)), 2);
    QCOMPARE(PagesPerKeyword(Deeper(500)), 10);
}

void DeeperSearchesTest::searchesNeeded()
{
    // The empty line needs no search, so five lines at one page each give 5.
    const QStringList lines = {"a", "", "b", "c", "d", "e"};
    QCOMPARE(SearchesNeeded(lines), 5);
    // 120 results take 3 pages, so 5 lines need 15.
    QCOMPARE(SearchesNeeded(lines, nullptr, Deeper(120)), 15);
    ResumePoint resume;
    resume.lineIndex = 2;
    // Resuming at index 2 ("b") leaves b, c, d and e: 4 lines times 3 pages gives 12.
    QCOMPARE(SearchesNeeded(lines, &resume, Deeper(120)), 12);
    // Its line's first two pages are kept: one more may be needed there.
    resume.searchBody = QByteArray("{}");
    resume.laterPages = {QByteArray("{}")};
    // Two of b's pages are kept (searchBody and one later page), so b needs 1 more and c, d and e
    // need 9: 10 in all.
    QCOMPARE(SearchesNeeded(lines, &resume, Deeper(120)), 10);
    // At 20 results one page per keyword is enough, and b's page is kept, leaving 3 for c, d and
    // e.
    QCOMPARE(SearchesNeeded(lines, &resume, Deeper(20)), 3);
}

void DeeperSearchesTest::laterPageFails_data()
{
    QTest::addColumn<bool>("perKeyword");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("rows");

    // The rows appended before the question, plus b1 when the run goes on.
    const QStringList all = {"row 1 a1", "row 2 a2", "row 3 b1"};
    QTest::newRow("per video, Yes") << false << true << all;
    // Per video, a1 and a2 get rows from page 1 before page 2 fails. Per keyword, declining leaves
    // no row at all.
    QTest::newRow("per video, No") << false << false << QStringList({"row 1 a1", "row 2 a2"});
    QTest::newRow("per keyword, Yes") << true << true << all;
    QTest::newRow("per keyword, No") << true << false << QStringList();
}

void DeeperSearchesTest::laterPageFails()
{
    QFETCH(bool, perKeyword);
    QFETCH(bool, answer);
    QFETCH(QStringList, rows);
    FakeApi api;
    api.searches.insert("one", SearchPageFor({"a1", "a2"}, "P2"));
    api.searches.insert("two", SearchPageFor({"b1"}, {}));
    AddVideos(api, {"a1", "a2", "b1"});
    // The second page of one fails; the others answer.
    m_server->SetHandler([api](const TestHttpsServer::Request& request) {
        // Only a later page carries &pageToken=, so one's page 2 gets a 500 while the first pages
        // of one and two are answered. Two's page has no next token, so only one fails.
        if (request.target.contains("&pageToken="))
            return TestHttpsServer::Response::Status(500);
        return api.Answer(request);
    });
    m_server->ClearRecords();
    PagesHost host;
    host.answer = answer;
    const RunOutcome outcome =
        RunSearch({"one", "two"}, Key, *m_client, host, m_server->BaseAddress(), nullptr,
                  Deeper(60, perKeyword ? DetailsRequests::PerKeyword : DetailsRequests::PerVideo));
    // Yes finishes both keywords; No ends the run as Declined.
    QCOMPARE(outcome.end, answer ? RunEnd::Completed : RunEnd::Declined);
    QCOMPARE(host.events.filter(QStringLiteral("row ")), rows);
    // The single failure gives exactly one question.
    QCOMPARE(host.events.filter(QStringLiteral("ask ")),
             QStringList({"ask Would you like to continue to handle next keywords?"}));
    // Page 2 is started before it fails.
    QVERIFY(host.events.contains(QStringLiteral("page 2 of line 0")));
    if (!answer)
        QCOMPARE(outcome.nextLine, 0);
}

void DeeperSearchesTest::pageOfRepeatsEndsTheKeyword()
{
    FakeApi api;
    // Page 2 holds only a2 and a1, both already on page 1.
    api.searches.insert("one", SearchPageFor({"a1", "a2"}, "P2"));
    api.searches.insert("one#P2", SearchPageFor({"a2", "a1"}, "P3"));
    api.searches.insert("one#P3", SearchPageFor({"a3"}, {}));
    AddVideos(api, {"a1", "a2", "a3"});
    PagesHost host;
    // 4 results fit in one page by PagesPerKeyword, yet page 1 gives only 2, so P2 is asked for.
    // With no new id there, P3 is never asked for, and the run moves on to two.
    QCOMPARE(Run(api, {"one", "two"}, host, Deeper(4)).end, RunEnd::Completed);
    // Each video's details are asked for after its search page, and two's search goes out with no
    // token.
    QCOMPARE(Targets(), QStringList({"search ", "videos a1", "videos a2", "search P2", "search "}));
    // The repeats take no rows, and two adds none.
    QCOMPARE(host.events.filter(QStringLiteral("row ")), QStringList({"row 1 a1", "row 2 a2"}));
}

void DeeperSearchesTest::resumedLineReadsItsKeptPages()
{
    // Pages 1 and 2 of one were kept, with the rows of a1 and a2 (b1 was being fetched); a2 is
    // on both pages and a1 comes again on page 3: their later places take no number. Page 4
    // has no items.
    FakeApi api;
    api.searches.insert("one#P3", SearchPageFor({"c1", "a1", "c2"}, "P4"));
    AddVideos(api, Ids("a", 1, 2) + Ids("b", 1, 2) + Ids("c", 1, 2));
    ResumePoint resume;
    resume.lineIndex = 1;
    // With runningNumber 10 and storedRanks 11 and 12 for a1 and a2, the next new video gets 13.
    resume.runningNumber = 10;
    resume.searchBody = SearchPageFor({"a1", "a2"}, "P2");
    resume.laterPages = {SearchPageFor({"b1", "a2", "b2"}, "P3")};
    resume.storedRanks = {11, 12};
    PagesHost host;
    // 7 results: the kept pages give 4 distinct videos (a1, a2, b1, b2) and page 3 adds c1 and c2,
    // 6 in all. So page 4 is asked for, and it brings nothing.
    const RunOutcome outcome = Run(api, {"zero", "one"}, host, Deeper(7), &resume);
    QCOMPARE(outcome.end, RunEnd::Completed);
    // 16 is the last rank given.
    QCOMPARE(outcome.nextRunningNumber, 16);
    // Kept pages are not fetched again. Only b1 and b2 from them need details, then P3 and P4 are
    // fetched.
    QCOMPARE(Targets(), QStringList({"videos b1", "videos b2", "search P3", "videos c1",
                                     "videos c2", "search P4"}));
    // Kept pages start no page event; each fetched page's event comes before its rows.
    QCOMPARE(host.events.filter(QRegularExpression(QStringLiteral("^(row|page)"))),
             QStringList({"row 13 b1", "row 14 b2", "page 3 of line 1", "row 15 c1", "row 16 c2",
                          "page 4 of line 1"}));
}

void DeeperSearchesTest::malformedElementOnALaterPage()
{
    FakeApi api;
    api.searches.insert("one", SearchPageFor({"a1"}, "P2"));
    // The middle element is the JSON array [1] instead of an object.
    api.searches.insert("one#P2", SearchBody({SearchElement("a2"), "[1]", SearchElement("a3")}));
    AddVideos(api, Ids("a", 1, 3));
    PagesHost host;
    // 5 results with details per keyword; page 1 has one item, so P2 is asked for.
    const RunOutcome outcome =
        Run(api, {"one", "two"}, host, Deeper(5, DetailsRequests::PerKeyword));
    QCOMPARE(outcome.end, RunEnd::Failed);
    QCOMPARE(outcome.message, QStringLiteral("An element of the search response's \"items\" is "
                                             "not an object"));
    // a1 and a2, read before the bad element, are asked for in one batch; a3 and two are never
    // reached.
    QCOMPARE(Targets(), QStringList({"search ", "search P2", "videos a1,a2"}));
    // These rows are appended before the run ends as Failed.
    QCOMPARE(host.events.filter(QStringLiteral("row ")), QStringList({"row 1 a1", "row 2 a2"}));
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(DeeperSearchesTest)
#include "tst_DeeperSearches.moc"
