/*
 * Tests RunSearch from start to end against a local HTTPS test server that answers from two
 * tables: search responses keyed by the q value and details responses keyed by the video id. Each
 * test fills those tables. Run then fills in default details for every searched id and calls
 * RunSearch with the server's base address. The test checks three things: what ScriptedHost
 * recorded (events, questions, messages, rows), the RunOutcome, and the request targets the server
 * logged. The server and client are made once for the whole program, and init clears the tables
 * and logged requests before each test function and data row.
 */
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "core/files/ProjectFile.h"
#include "core/platform/HttpClient.h"
#include "core/platform/LocaleFacts.h"
#include "core/search/SearchRun.h"

#include <QtTest>

#include <functional>
#include <map>

using Response = TestHttpsServer::Response;

namespace {

// The API key most tests pass. It shows up unchanged as key=KEY in every expected request target.
const QString Key = QStringLiteral("KEY");

// Turns a request kind into the word used in event strings. Any kind other than Search becomes
// "details".
QString KindName(RequestKind kind)
{
    return kind == RequestKind::Search ? QStringLiteral("search") : QStringLiteral("details");
}

// A host that records what the run tells it and answers questions from a script. events holds
// every call but the pumps, in order: "keyword <line> <keyword> <number>", "start <kind>
// <subject>", "finish <kind> <subject> <status>", "ask <kind> <status>", "message <text>",
// "row <rank>".
class ScriptedHost : public SearchHost
{
public:
    // Counts the pump first and then runs onPump, so a test can set stop from inside the run at
    // the pump that sees a chosen number of rows.
    void ProcessEvents() override
    {
        ++pumps;
        if (onPump)
            onPump(*this);
    }
    bool StopRequested() const override { return stop; }
    // Records the question and the failure, then hands out scripted answers front first. Once
    // answers is empty, every further question gets false (No). Several tests rely on this so that
    // a second question ends the run without being scripted.
    bool AskYesNo(const QString& question, const FailedRequest& failure) override
    {
        questions.append(question);
        failures.append(failure);
        events.append(QStringLiteral("ask %1 %2").arg(KindName(failure.kind)).arg(failure.status));
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void ShowMessage(const QString& text) override
    {
        messages.append(text);
        events.append(QStringLiteral("message ") + text);
    }
    void KeywordStarting(qsizetype lineIndex, const QString& keyword,
                         int32_t runningNumber) override
    {
        events.append(
            QStringLiteral("keyword %1 %2 %3").arg(lineIndex).arg(keyword).arg(runningNumber));
    }
    void RequestStarting(RequestKind kind, const QString& subject) override
    {
        requests.append(kind);
        events.append(QStringLiteral("start %1 %2").arg(KindName(kind), subject));
    }
    void RequestFinished(RequestKind kind, const QString& subject, int status,
                         const QByteArray& body, qint64 elapsedMs) override
    {
        events.append(QStringLiteral("finish %1 %2 %3").arg(KindName(kind), subject).arg(status));
        finishedBodies.append(body);
        // Flags any negative elapsed time. eventsInOrder checks that this stays false across all
        // finished requests.
        if (elapsedMs < 0)
            negativeElapsed = true;
    }
    void AppendRow(std::unique_ptr<VideoRecord> record) override
    {
        // The rank is read for the event before the pointer is moved into rows.
        events.append(QStringLiteral("row %1").arg(record->rank));
        rows.push_back(std::move(record));
    }

    // Ranks and Ids follow the order in which AppendRow received the rows.
    QList<int> Ranks() const
    {
        QList<int> ranks;
        for (const auto& row : rows)
            ranks.append(row->rank);
        return ranks;
    }
    QStringList Ids() const
    {
        QStringList ids;
        for (const auto& row : rows)
            ids.append(row->id);
        return ids;
    }

    int pumps = 0;
    bool stop = false;
    // Consumed from the front, one per question; see AskYesNo.
    QList<bool> answers;
    QStringList questions;
    QList<FailedRequest> failures;
    QStringList messages;
    QList<RequestKind> requests;
    QStringList events;
    QList<QByteArray> finishedBodies;
    bool negativeElapsed = false;
    std::vector<std::unique_ptr<VideoRecord>> rows;
    // Called after pumps is incremented, so it sees the count including the current pump.
    std::function<void(ScriptedHost&)> onPump;
};

// Every field of a row, for comparing rows whole: the stored fields, then the rating, which is
// never stored.
QString RowText(const VideoRecord& item)
{
    // Field order follows the stored-field index, so two rows give equal text only if every stored
    // field and the rating match.
    QStringList fields;
    for (int i = 0; i < StoredFieldCount; ++i)
        fields.append(StoredFieldValue(item, i).toString());
    fields.append(QString::number(item.rating));
    return fields.join(QLatin1Char('|'));
}

// The exact question expected after a failed search. VideoQuestion differs only in its last words,
// and both embed the status, -1 when no response arrived.
QString KeywordQuestion(int status)
{
    return QStringLiteral("Abnormal termination of HTTP Request. Response code: %1.\r\n"
                          "Would you like to continue to handle next keywords?")
        .arg(status);
}

QString VideoQuestion(int status)
{
    return QStringLiteral("Abnormal termination of HTTP Request. Response code: %1.\r\n"
                          "Would you like to continue to handle next video?")
        .arg(status);
}

} // namespace

// Each test function is a private slot run by QtTest. The _data slots supply rows for the slot of
// the same name, and init runs before every row.
class SearchRunTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void blankLinesTakeNothing();
    void numberingAcrossKeywordsAndGaps();
    void failedSearchAnsweredYesTakesNoNumber();
    void answersAtTheQuestions_data();
    void answersAtTheQuestions();
    void stopDuringKeywordFinishesIt();
    void noNetworkAsksWithMinusOne();
    void unsendableAddressIsNoRequest();
    void videoValues_data();
    void videoValues();
    void threeBillionViewsShowInFull();
    void publishedAtInLocalTime();
    void keywordKeepsCaseAddressLowers();
    void keyOfBlanksGoesIntoEveryRequest();
    void requiredValueEndsRun_data();
    void requiredValueEndsRun();
    void jsonBrokenOffInAWholeAnswerIsUsed();
    void answerCutShortIsAFailedRequest_data();
    void answerCutShortIsAFailedRequest();

    void outcomeOfEachEnd_data();
    void outcomeOfEachEnd();
    void eventsInOrder();
    void failedResponseReachesQuestion_data();
    void failedResponseReachesQuestion();
    void resumeUsesKeptSearchResponse();
    void resumeWithoutKeptResponseSearchesAgain();
    void forwardingHostPassesEveryCall();

private:
    // Serves search responses by the raw q value and details responses by id.
    void Serve();
    QStringList Targets() const;
    RunOutcome Run(const QStringList& lines, ScriptedHost& host,
                   const ResumePoint* resume = nullptr);

    // Both live for the whole test program. The client is built with the server's CA file so its
    // HTTPS connections to the test server can be verified.
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    // The handler reads these tables when each request arrives, not when the run starts. A test
    // can therefore change an entry between two runs, as the resume test does with "one".
    std::map<QByteArray, Response> m_searches;
    std::map<QByteArray, Response> m_details;
};

void SearchRunTest::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    m_client = std::make_unique<HttpClient>(m_server->CaFile());
    m_server->SetHandler([this](const TestHttpsServer::Request& request) {
        // The target holds only the path and query, so a dummy scheme and host are put in front to
        // let QUrl parse the query.
        const QUrlQuery query(QUrl::fromEncoded("http://x" + request.target));
        const std::map<QByteArray, Response>* table = nullptr;
        QByteArray name;
        if (request.target.startsWith("/youtube/v3/search?")) {
            table = &m_searches;
            // The value is read in its encoded form, so a keyword with a space is looked up under
            // "rock%20music", not "rock music".
            name = query.queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded).toUtf8();
        } else if (request.target.startsWith("/youtube/v3/videos?")) {
            table = &m_details;
            name = query.queryItemValue(QStringLiteral("id"), QUrl::FullyEncoded).toUtf8();
        }
        if (table) {
            if (const auto found = table->find(name); found != table->end())
                return found->second;
        }
        // An unknown path or an unknown q or id gets a bare 404. For example, a keyword missing
        // from m_searches fails its search with status 404.
        return Response::Status(404);
    });
}

void SearchRunTest::init()
{
    // Clearing here keeps responses and logged targets from one test or data row from leaking into
    // the next.
    m_searches.clear();
    m_details.clear();
    m_server->ClearRecords();
}

// Every id of a search response gets a plain details response unless the test set one.
void SearchRunTest::Serve()
{
    // Scans each search body's text for "videoId":"..." pairs. Elements that give their id
    // directly as a string, and channel elements, do not match, so their details must be set by
    // the test (as j3 is).
    for (const auto& [q, response] : m_searches) {
        Q_UNUSED(q);
        const QRegularExpression idPattern(QStringLiteral("\"videoId\":\"([^\"]*)\""));
        auto matches = idPattern.globalMatch(QString::fromUtf8(response.body));
        while (matches.hasNext()) {
            const QByteArray id = matches.next().captured(1).toUtf8();
            // An entry the test already set, such as a 404 for a2, is left as it is.
            if (!m_details.count(id))
                m_details[id] = Response::Json(DetailsBody(VideoJson(id, {}, FullStatistics)));
        }
    }
}

QStringList SearchRunTest::Targets() const
{
    QStringList targets;
    // Targets come back in the order the server received the requests.
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

RunOutcome SearchRunTest::Run(const QStringList& lines, ScriptedHost& host,
                              const ResumePoint* resume)
{
    // Default details are made from the search tables as they stand at this moment. Tests that
    // call RunSearch directly call Serve themselves first.
    Serve();
    return RunSearch(lines, Key, *m_client, host, m_server->BaseAddress(), resume);
}

void SearchRunTest::blankLinesTakeNothing()
{
    // The empty, tab-only and space-only lines before "rock" must yield no keyword, no request and
    // no pump.
    m_searches["rock"] = Response::Json(SearchBodyFor({"a1"}));
    ScriptedHost host;
    Run({QString(), QStringLiteral("\t\t"), QStringLiteral("  "), QStringLiteral("rock")}, host);

    // The search address carries the key, snippet part, q, maxResults=20 and type=video in that
    // order. The details address asks for four parts.
    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/search?key=KEY&part=snippet&q=rock&maxResults=20&type=video",
                          "/youtube/v3/videos?id=a1&key=KEY&part=snippet,contentDetails,"
                          "statistics,status"}));
    QCOMPARE(host.Ranks(), QList<int>({1}));
    // One pump before the keyword and one after its row; none for the blank lines.
    QCOMPARE(host.pumps, 2);
    // Exactly one search and one details request, so blank lines send nothing.
    QCOMPARE(host.requests, QList<RequestKind>({RequestKind::Search, RequestKind::Details}));
}

void SearchRunTest::numberingAcrossKeywordsAndGaps()
{
    QList<QByteArray> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.append("r" + QByteArray::number(i));
    // Rock uses numbers 1 to 20, and jazz carries on from 21.
    m_searches["rock"] = Response::Json(SearchBodyFor(twenty));
    // A channel between two videos takes a number but gives no row; "youtube#video" elements
    // carry their id directly.
    m_searches["jazz"] = Response::Json(SearchBody(
        {SearchElement("j1"), R"({"kind":"youtube#channel","id":{"channelId":"c"}})",
         R"({"kind":"youtube#video","id":"j3"})", SearchElement("j4"), SearchElement("j5")}));
    m_details["j3"] = Response::Json(DetailsBody(VideoJson("j3")));
    m_details["j4"] = Response::Status(500);                             // answered Yes
    m_details["j5"] = Response::Json(DetailsBody(VideoJson("j5"), "0")); // not exists

    ScriptedHost host;
    // The single Yes is used up by j4's 500. No other question comes.
    host.answers = {true};
    Run({QStringLiteral("rock"), QStringLiteral("jazz")}, host);

    QList<int> expected;
    for (int i = 1; i <= 20; ++i)
        expected.append(i);
    // Traced for jazz: j1 is 21, the channel 22 with no row, j3 23, j4 24 (failed, Yes, no row),
    // and j5 25 (not exists, message, no row). Only 21 and 23 give rows.
    expected << 21 << 23;
    QCOMPARE(host.Ranks(), expected);
    QCOMPARE(host.Ids().mid(20), QStringList({"j1", "j3"}));
    QCOMPARE(host.questions, QStringList({VideoQuestion(500)}));
    QCOMPARE(host.messages, QStringList({QStringLiteral("Video with ID = j5 not exists")}));
    // The last row carries the totalResults of its own keyword's search response and the keyword
    // it came from.
    QCOMPARE(host.rows.back()->totalResults, 1000);
    QCOMPARE(host.rows.back()->keyword, QStringLiteral("jazz"));
}

void SearchRunTest::failedSearchAnsweredYesTakesNoNumber()
{
    // The failed search is answered Yes. It takes no running number, so the second keyword's
    // videos still start at 1.
    m_searches["first"] = Response::Status(403);
    m_searches["second"] = Response::Json(SearchBodyFor({"s1", "s2"}));
    ScriptedHost host;
    host.answers = {true};
    Run({QStringLiteral("first"), QStringLiteral("second")}, host);

    QCOMPARE(host.questions, QStringList({KeywordQuestion(403)}));
    QCOMPARE(host.Ranks(), QList<int>({1, 2}));
}

void SearchRunTest::answersAtTheQuestions_data()
{
    // Each row runs keywords "one" and "two", where a2's details always fail with 404 unless the
    // search itself fails.
    QTest::addColumn<bool>("failSearch");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("expectedIds");
    QTest::addColumn<int>("expectedRequests");

    // Keyword one: videos a1, a2 (fails), a3. Keyword two: b1. Or keyword one's search fails.
    QTest::newRow("video No leaves the keyword, run goes on")
        << false << false << QStringList({"a1", "b1"}) << 5;
    // Traced: search one, a1, a2, a3, search two, b1 gives 6 requests. With No after a2, a3 is
    // skipped and 5 remain.
    QTest::newRow("video Yes goes on with the next video")
        << false << true << QStringList({"a1", "a3", "b1"}) << 6;
    // If keyword one's search fails, No sends only that request (1). Yes adds search two and b1
    // (3).
    QTest::newRow("keyword No ends the run") << true << false << QStringList() << 1;
    QTest::newRow("keyword Yes goes on") << true << true << QStringList({"b1"}) << 3;
}

void SearchRunTest::answersAtTheQuestions()
{
    QFETCH(bool, failSearch);
    QFETCH(bool, answer);
    QFETCH(QStringList, expectedIds);
    QFETCH(int, expectedRequests);

    m_searches["one"] =
        failSearch ? Response::Status(500) : Response::Json(SearchBodyFor({"a1", "a2", "a3"}));
    m_searches["two"] = Response::Json(SearchBodyFor({"b1"}));
    m_details["a2"] = Response::Status(404);

    ScriptedHost host;
    // Only one answer is scripted, and exactly one question is expected in every row.
    host.answers = {answer};
    Run({QStringLiteral("one"), QStringLiteral("two")}, host);

    QCOMPARE(host.Ids(), expectedIds);
    QCOMPARE(host.questions, QStringList({failSearch ? KeywordQuestion(500) : VideoQuestion(404)}));
    QCOMPARE(m_server->Requests().size(), expectedRequests);
}

void SearchRunTest::stopDuringKeywordFinishesIt()
{
    m_searches["one"] = Response::Json(SearchBodyFor({"a1", "a2", "a3", "a4", "a5"}));
    m_searches["two"] = Response::Json(SearchBodyFor({"b1"}));
    // Requested while the third video is fetched: it is seen at the next pump, after that row.
    m_details["a3"] = Response::Json(DetailsBody(VideoJson("a3")));
    ScriptedHost host;
    // Stop is set at the pump that sees three rows. Keyword one still runs through a5, and the
    // blank line and keyword two are never reached.
    host.onPump = [](ScriptedHost& self) {
        if (self.rows.size() == 3)
            self.stop = true;
    };
    Run({QStringLiteral("one"), QString(), QStringLiteral("two")}, host);

    QCOMPARE(host.Ids(), QStringList({"a1", "a2", "a3", "a4", "a5"}));
    for (const QString& target : Targets())
        QVERIFY2(!target.contains(QLatin1String("q=two")), qPrintable(target));
}

// No server answers this address, so each search fails with status -1 and an empty body. The one
// Yes lets "jazz" be tried, and its question gets the default No.
void SearchRunTest::noNetworkAsksWithMinusOne()
{
    ScriptedHost host;
    host.answers = {true};
    RunSearch({QStringLiteral("rock"), QStringLiteral("jazz")}, Key, *m_client, host,
              TestHttpsServer::UnusedBaseAddress());
    QCOMPARE(host.questions, QStringList({KeywordQuestion(-1), KeywordQuestion(-1)}));
    QVERIFY(host.rows.empty());
    QCOMPARE(host.failures.size(), 2);
    QCOMPARE(host.failures[0].kind, RequestKind::Search);
    QCOMPARE(host.failures[0].status, -1);
    QVERIFY(host.failures[0].body.isEmpty());
}

void SearchRunTest::videoValues_data()
{
    // The two extras are passed to VideoJson for v1. The expected list gives field=value pairs,
    // each checked against the stored value of that field.
    QTest::addColumn<QByteArray>("snippetExtra");
    QTest::addColumn<QByteArray>("videoExtra");
    QTest::addColumn<QStringList>("expected"); // field=value pairs checked on the record

    // Tags are joined with nothing between them, so ["a","b c"] becomes "ab c". thumb_sq takes the
    // thumbnail width and thumb_hq its height.
    QTest::newRow("all values")
        << QByteArray(
               R"("tags":["a","b c"],"categoryId":"10","thumbnails":{"default":{"url":"u","width":120,"height":90}})")
        << QByteArray(R"("contentDetails":{"duration":"125"},)" + FullStatistics)
        << QStringList({"tags=ab c", "category=10", "thumb_sq=120", "thumb_hq=90", "duration=125",
                        "viewCount=1500", "likeCount=42", "commentCount=7", "favoriteCount=3"});
    // With no statistics at all, likeCount is empty while the other counts read 0. The next row
    // shows that a statistics object lacking likeCount gives 0 instead.
    QTest::newRow("no statistics") << QByteArray() << QByteArray()
                                   << QStringList({"viewCount=0", "likeCount=", "commentCount=0",
                                                   "tags=", "thumb_sq=", "duration=0"});
    QTest::newRow("statistics without likeCount")
        << QByteArray() << QByteArray(R"("statistics":{"viewCount":"5"})")
        << QStringList({"viewCount=5", "likeCount=0", "commentCount=0"});
    QTest::newRow("statistics not an object")
        << QByteArray() << QByteArray(R"("statistics":"none")")
        << QStringList({"viewCount=0", "likeCount=0", "commentCount=0", "favoriteCount=0"});
    // 2147483648 is one above the largest signed 32-bit value and must be kept exact.
    QTest::newRow("view count above 32 bits")
        << QByteArray() << QByteArray(R"("statistics":{"viewCount":"2147483648","likeCount":"9"})")
        << QStringList({"viewCount=2147483648", "likeCount=9"});
    QTest::newRow("counts in 64 bits")
        << QByteArray()
        << QByteArray(R"("statistics":{"viewCount":"3000000000","commentCount":"-4294967296",)"
                      R"("favoriteCount":"9223372036854775807"})")
        << QStringList({"viewCount=3000000000", "commentCount=-4294967296",
                        "favoriteCount=9223372036854775807"});
    // The largest signed 64-bit value plus one, the smallest minus one, and exponent text all read
    // as 0.
    QTest::newRow("counts beyond 64 bits")
        << QByteArray()
        << QByteArray(R"("statistics":{"viewCount":"9223372036854775808",)"
                      R"("commentCount":"-9223372036854775809","favoriteCount":"3e9"})")
        << QStringList({"viewCount=0", "commentCount=0", "favoriteCount=0"});
    // Duration is held in 32 bits, so 3000000000 does not fit and reads 0. Text that is not plain
    // digits, like the ISO form below, also gives 0.
    QTest::newRow("duration keeps 32 bits")
        << QByteArray() << QByteArray(R"("contentDetails":{"duration":"3000000000"})")
        << QStringList({"duration=0"});
    // A width without a height fills neither thumbnail field.
    QTest::newRow("thumbnail width without height")
        << QByteArray(R"("thumbnails":{"default":{"width":120}})") << QByteArray()
        << QStringList({"thumb_sq=", "thumb_hq="});
    QTest::newRow("ISO duration") << QByteArray()
                                  << QByteArray(R"("contentDetails":{"duration":"PT4M13S"})")
                                  << QStringList({"duration=0"});
    QTest::newRow("tags not an array")
        << QByteArray(R"("tags":"x")") << QByteArray() << QStringList({"tags="});
    QTest::newRow("empty tags") << QByteArray(R"("tags":[])") << QByteArray()
                                << QStringList({"tags="});
}

void SearchRunTest::videoValues()
{
    QFETCH(QByteArray, snippetExtra);
    QFETCH(QByteArray, videoExtra);
    QFETCH(QStringList, expected);

    m_searches["rock"] = Response::Json(SearchBodyFor({"v1"}));
    m_details["v1"] = Response::Json(DetailsBody(VideoJson("v1", snippetExtra, videoExtra)));
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(int(host.rows.size()), 1);
    const VideoRecord& item = *host.rows.front();
    QCOMPARE(item.title, QStringLiteral("Title of v1"));
    QCOMPARE(item.description, QStringLiteral("About v1"));

    // Maps every stored field name to its text. at() throws for an expected field name that is not
    // stored.
    std::map<QString, QString> actual;
    for (int i = 0; i < StoredFieldCount; ++i)
        actual[QString::fromLatin1(StoredFieldName(i))] = StoredFieldValue(item, i).toString();
    for (const QString& pair : expected) {
        // The part before the first '=' is the field name. The comparison then rebuilds the pair
        // from the actual value.
        const QString field = pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(field + QLatin1Char('=') + actual.at(field), pair);
    }
}

void SearchRunTest::threeBillionViewsShowInFull()
{
    m_searches["rock"] = Response::Json(SearchBodyFor({"v1", "v2"}));
    // Both counts exceed 32 bits. The displayed cells must show them digit for digit.
    m_details["v1"] = Response::Json(DetailsBody(VideoJson(
        "v1", {}, R"("statistics":{"viewCount":"3000000000","commentCount":"2500000000"})")));
    // A count given as a JSON number is read from its text as written.
    m_details["v2"] = Response::Json(
        DetailsBody(VideoJson("v2", {}, R"("statistics":{"viewCount":3000000001})")));
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(int(host.rows.size()), 2);
    // BuildRowCells gives the display text per column, checked here for views and comments.
    const RowCells first = BuildRowCells(*host.rows[0]);
    QCOMPARE(first[ColumnViews], QStringLiteral("3000000000"));
    QCOMPARE(first[ColumnComments], QStringLiteral("2500000000"));
    QCOMPARE(BuildRowCells(*host.rows[1])[ColumnViews], QStringLiteral("3000000001"));
}

void SearchRunTest::publishedAtInLocalTime()
{
    // This test program runs one hour east of UTC (TZ set by its CMake registration).
    m_searches["rock"] = Response::Json(SearchBodyFor({"v1", "v2"}));
    // Worked: 23:30Z is 00:30 on Dec 2 at one hour east. 23:30 at -05:00 is 04:30Z, which is 05:30
    // local on Dec 2.
    m_details["v1"] = Response::Json(DetailsBody(VideoJson("v1", {}, {}, "2023-12-01T23:30:00Z")));
    m_details["v2"] =
        Response::Json(DetailsBody(VideoJson("v2", {}, {}, "2023-12-01T23:30:00.123-05:00")));
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(int(host.rows.size()), 2);
    QCOMPARE(host.rows[0]->uploaded, ShortDateText(QDate(2023, 12, 2)));
    QCOMPARE(host.rows[1]->uploaded, ShortDateText(QDate(2023, 12, 2)));
}

void SearchRunTest::keywordKeepsCaseAddressLowers()
{
    // The table key is the lowercased, encoded q. The record must keep the keyword's own case with
    // its outer blanks and tab trimmed.
    m_searches["rock%20music"] = Response::Json(SearchBodyFor({"v1"}));
    Serve();
    ScriptedHost host;
    // The key "k&y" goes into both addresses as given, with its & not encoded.
    RunSearch({QStringLiteral("  Rock Music\t")}, QStringLiteral("k&y"), *m_client, host,
              m_server->BaseAddress());
    QCOMPARE(int(host.rows.size()), 1);
    QCOMPARE(host.rows[0]->keyword, QStringLiteral("Rock Music"));
    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/search?key=k&y&part=snippet&q=rock%20music&maxResults=20&"
                          "type=video",
                          "/youtube/v3/videos?id=v1&key=k&y&part=snippet,contentDetails,"
                          "statistics,status"}));
}

void SearchRunTest::keyOfBlanksGoesIntoEveryRequest()
{
    // The server answers whatever the key; the key is sent as held, blanks and all.
    m_searches["rock"] = Response::Json(SearchBodyFor({"v1"}));
    Serve();
    ScriptedHost host;
    RunSearch({QStringLiteral("rock")}, QStringLiteral("  "), *m_client, host,
              m_server->BaseAddress());
    QCOMPARE(int(host.rows.size()), 1);
    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/search?key=  &part=snippet&q=rock&maxResults=20&type=video",
                          "/youtube/v3/videos?id=v1&key=  &part=snippet,contentDetails,statistics,"
                          "status"}));
}

void SearchRunTest::requiredValueEndsRun_data()
{
    QTest::addColumn<QByteArray>("secondSearch");
    QTest::addColumn<QByteArray>("secondDetails");
    QTest::addColumn<QString>("message");

    // Rows that break the details use a valid second search, so only b1's details carry the fault.
    const QByteArray okSearch = SearchBodyFor({"b1", "b2"});
    QTest::newRow("search without pageInfo")
        << QByteArray(R"({"items":[]})") << QByteArray()
        << QStringLiteral(R"(The search response has no "pageInfo" value)");
    QTest::newRow("search pageInfo without totalResults")
        << QByteArray(R"({"pageInfo":{},"items":[]})") << QByteArray()
        << QStringLiteral(R"(The search response has no "totalResults" value)");
    QTest::newRow("search body is HTML")
        << QByteArray("<html>quota</html>") << QByteArray()
        << QStringLiteral(R"(The search response has no "pageInfo" value)");
    QTest::newRow("search items not an array")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":{}})") << QByteArray()
        << QStringLiteral(R"(The search response's "items" value is not an array)");
    QTest::newRow("element not an object")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[1]})") << QByteArray()
        << QStringLiteral(R"(An element of the search response's "items" is not an object)");
    QTest::newRow("element without kind")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[{"id":{"videoId":"b1"}}]})")
        << QByteArray() << QStringLiteral(R"(The search response has no "kind" value)");
    QTest::newRow("search result without videoId")
        << QByteArray(
               R"({"pageInfo":{"totalResults":1},"items":[{"kind":"youtube#searchResult","id":{}}]})")
        << QByteArray() << QStringLiteral(R"(The search response has no "videoId" value)");
    QTest::newRow("details without pageInfo")
        << okSearch << QByteArray(R"({"items":[]})")
        << QStringLiteral(R"(The video details response has no "pageInfo" value)");
    QTest::newRow("details items empty")
        << okSearch << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[]})")
        << QStringLiteral(R"(The video details response's "items" has no video)");
    QTest::newRow("details without snippet")
        << okSearch << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[{"id":"b1"}]})")
        << QStringLiteral(R"(The video details response has no "snippet" value)");
    // A publishedAt that is not a date and time ends the run with a message quoting it.
    QTest::newRow("details publishedAt invalid")
        << okSearch << DetailsBody(VideoJson("b1", {}, {}, "yesterday"))
        << QStringLiteral("'yesterday' is not a valid date and time");
    QTest::newRow("details without publishedAt")
        << okSearch
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[{"snippet":{"title":"t"}}]})")
        << QStringLiteral(R"(The video details response has no "publishedAt" value)");
}

void SearchRunTest::requiredValueEndsRun()
{
    QFETCH(QByteArray, secondSearch);
    QFETCH(QByteArray, secondDetails);
    QFETCH(QString, message);

    m_searches["one"] = Response::Json(SearchBodyFor({"a1"}));
    m_searches["two"] = Response::Json(secondSearch);
    // An empty secondDetails leaves b1 to Serve's default.
    if (!secondDetails.isEmpty())
        m_details["b1"] = Response::Json(secondDetails);
    m_searches["three"] = Response::Json(SearchBodyFor({"c1"}));

    ScriptedHost host;
    // The failure is an outcome now, no longer an exception.
    const RunOutcome outcome =
        Run({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, host);
    // Expected: keyword "one" counts as done, nextLine 1 points at "two", and "three" is never
    // searched.
    QVERIFY2(!outcome.message.isEmpty(), "the run did not end by a failure");
    QCOMPARE(outcome.end, RunEnd::Failed);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.keywordsDone, 1);
    QCOMPARE(outcome.nextLine, 1);
    QCOMPARE(host.Ids(), QStringList({"a1"}));
    for (const QString& target : Targets())
        QVERIFY2(!target.contains(QLatin1String("q=three")), qPrintable(target));
}

void SearchRunTest::jsonBrokenOffInAWholeAnswerIsUsed()
{
    // The answer arrives whole, but its JSON breaks off before the second element: the first
    // element was read in full.
    const QByteArray body = SearchBodyFor({"v1", "v2"});
    // The body is cut where v2's element begins but is served with that shorter length, so the
    // transfer itself is complete.
    m_searches["rock"] = Response::Json(body.left(body.indexOf(SearchElement("v2"))));
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(host.Ids(), QStringList({"v1"}));
    // A truncated JSON text is not a failed request, so no question is asked.
    QVERIFY(host.questions.isEmpty());
}

void SearchRunTest::answerCutShortIsAFailedRequest_data()
{
    QTest::addColumn<bool>("search"); // else the second video's details
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("question");

    QTest::newRow("search") << true << QStringList({"p1"}) << KeywordQuestion(-1);
    // Traced: v1 gives a row, v2's cut details ask the video question, Yes goes on to v3, then pop
    // gives p1. In the search row, Yes skips to pop.
    QTest::newRow("details") << false << QStringList({"v1", "v3", "p1"}) << VideoQuestion(-1);
}

void SearchRunTest::answerCutShortIsAFailedRequest()
{
    // The transfer ends before the length its response announced: no answer, whatever of it
    // came; the question as for a request without a response, and Yes goes on.
    QFETCH(bool, search);
    QFETCH(QStringList, ids);
    QFETCH(QString, question);
    const QByteArray searchBody = SearchBodyFor({"v1", "v2", "v3"});
    Response cut = Response::Json(searchBody);
    cut.cutBodyAt = searchBody.indexOf(SearchElement("v2"));
    if (search) {
        m_searches["rock"] = cut;
    } else {
        m_searches["rock"] = Response::Json(searchBody);
        const QByteArray details = DetailsBody(VideoJson("v2", {}, FullStatistics));
        cut = Response::Json(details);
        // The details body stops partway through the statistics, at "likeCount".
        cut.cutBodyAt = details.indexOf("likeCount");
        m_details["v2"] = cut;
    }
    m_searches["pop"] = Response::Json(SearchBodyFor({"p1"}));
    ScriptedHost host;
    host.answers = {true};
    const RunOutcome outcome = Run({QStringLiteral("rock"), QStringLiteral("pop")}, host);
    // Yes at the single question lets the run finish.
    QCOMPARE(outcome.end, RunEnd::Completed);
    QCOMPARE(host.questions, QStringList({question}));
    QCOMPARE(host.failures[0].status, -1);
    QVERIFY(host.failures[0].body.isEmpty());
    QVERIFY(host.messages.isEmpty());
    QCOMPARE(host.Ids(), ids);
}

void SearchRunTest::outcomeOfEachEnd_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("stopAtRows"); // the stop is requested at the pump that sees this many
                                         // rows; -1: never
    QTest::addColumn<bool>("answer");
    QTest::addColumn<RunEnd>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("keywordsDone");
    QTest::addColumn<int>("nextLine");
    QTest::addColumn<int>("nextNumber"); // the running number before nextLine

    // one: a1, a2. two: b1. bad: status 500. broken: not the API's JSON. lost: a1, gone (404).
    const QStringList three = {"one", "", "two"};
    // nextLine 3 equals the line count, and nextNumber 3 is the last number used.
    QTest::newRow("completed") << three << -1 << false << RunEnd::Completed << QString() << 2 << 3
                               << 3;
    QTest::newRow("completed, blank lines last")
        << QStringList({"", "one", " \t", ""}) << -1 << false << RunEnd::Completed << QString() << 1
        << 4 << 2;
    // With no lines, every count stays 0 and the run still completes.
    QTest::newRow("no lines") << QStringList() << -1 << false << RunEnd::Completed << QString() << 0
                              << 0 << 0;
    QTest::newRow("stopped before the first keyword")
        << QStringList({"", "one"}) << 0 << false << RunEnd::Stopped << QString() << 0 << 1 << 0;
    // Stop at one row: keyword one still ends with a2, so one keyword is done, the number is 2,
    // and nextLine 2 is the blank line after it.
    QTest::newRow("stopped during a keyword: it is finished")
        << three << 1 << false << RunEnd::Stopped << QString() << 1 << 2 << 2;
    // The stop comes during the last keyword, and no line is left, so the run counts as completed.
    QTest::newRow("stopped during the last keyword: completed")
        << three << 3 << false << RunEnd::Completed << QString() << 2 << 3 << 3;
    // No at bad's search ends the run. nextLine 1 points back at "bad", and the number stays 2.
    QTest::newRow("declined") << QStringList({"one", "bad", "two"}) << -1 << false
                              << RunEnd::Declined << QString() << 1 << 1 << 2;
    // Yes at bad counts it as done, with no number taken. b1 still gets 3.
    QTest::newRow("failed search answered Yes counts as done")
        << QStringList({"one", "bad", "two"}) << -1 << true << RunEnd::Completed << QString() << 3
        << 3 << 3;
    // Gone's failure takes number 2 and No skips l3. b1 then gets 3, and both keywords count as
    // done.
    QTest::newRow("video No leaves the keyword, which counts as done")
        << QStringList({"lost", "two"}) << -1 << false << RunEnd::Completed << QString() << 2 << 2
        << 3;
    // The broken body ends the run with its message. nextLine 2 is the broken line, and keyword
    // one counts as done.
    QTest::newRow("failed with its message")
        << QStringList({"one", "", "broken", "two"}) << -1 << false << RunEnd::Failed
        << QStringLiteral(R"(The search response has no "pageInfo" value)") << 1 << 2 << 2;
}

void SearchRunTest::outcomeOfEachEnd()
{
    QFETCH(QStringList, lines);
    QFETCH(int, stopAtRows);
    QFETCH(bool, answer);
    QFETCH(RunEnd, end);
    QFETCH(QString, message);
    QFETCH(int, keywordsDone);
    QFETCH(int, nextLine);
    QFETCH(int, nextNumber);

    m_searches["one"] = Response::Json(SearchBodyFor({"a1", "a2"}));
    m_searches["two"] = Response::Json(SearchBodyFor({"b1"}));
    m_searches["bad"] = Response::Status(500);
    m_searches["broken"] = Response::Json("<html>quota</html>");
    m_searches["lost"] = Response::Json(SearchBodyFor({"l1", "gone", "l3"}));
    m_details["gone"] = Response::Status(404);
    ScriptedHost host;
    host.answers = {answer};
    // stopAtRows is captured by value. -1 never equals a row count, so such rows never stop.
    host.onPump = [stopAtRows](ScriptedHost& self) {
        if (int(self.rows.size()) == stopAtRows)
            self.stop = true;
    };

    const RunOutcome outcome = Run(lines, host);
    QCOMPARE(outcome.end, end);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.keywordsDone, keywordsDone);
    QCOMPARE(outcome.nextLine, qsizetype(nextLine));
    QCOMPARE(outcome.nextRunningNumber, nextNumber);
}

void SearchRunTest::unsendableAddressIsNoRequest()
{
    // A key with a line feed cannot go into an address: nothing is sent and no request event
    // comes, but each request fails with -1 as one without a response does. (Ids from answers
    // are encoded, so a line feed in one goes out as %0A.)
    m_searches["rock"] = Response::Json(SearchBodyFor({"r1"}));
    // One Yes: the first question goes on to "jazz", and the second gets the default No, so the
    // run ends Declined.
    ScriptedHost host;
    host.answers = {true};
    Serve();
    const RunOutcome outcome =
        RunSearch({QStringLiteral("rock"), QStringLiteral("jazz")}, QStringLiteral("KEY\nX: 1"),
                  *m_client, host, m_server->BaseAddress());

    QCOMPARE(outcome.end, RunEnd::Declined);
    // Both keywords show running number 0 because no row is made. There are no start or finish
    // events since nothing is sent.
    QCOMPARE(host.events, QStringList({
                              "keyword 0 rock 0",
                              "ask search -1",
                              "keyword 1 jazz 0",
                              "ask search -1",
                          }));
    QCOMPARE(host.failures[0].status, -1);
    QVERIFY(host.failures[0].body.isEmpty());
    QCOMPARE(host.questions[0], KeywordQuestion(-1));
    QVERIFY(Targets().isEmpty());
}

void SearchRunTest::eventsInOrder()
{
    // rock: r1, a channel, r3 (its details fail with the API's error, answered Yes). jazz: its
    // search fails, answered Yes. pop: p1.
    m_searches["rock"] = Response::Json(
        SearchBody({SearchElement("r1"), R"({"kind":"youtube#channel","id":{"channelId":"c"}})",
                    SearchElement("r3")}));
    // The details of r3 answer 403 with an error body. Json takes the status as its second
    // argument.
    m_details["r3"] = Response::Json(QuotaExceededBody(), 403);
    m_searches["jazz"] = Response::Json(KeyInvalidBody(), 400);
    m_searches["pop"] = Response::Json(SearchBodyFor({"p1"}));
    ScriptedHost host;
    // Two Yes answers, used by r3's details and then by jazz's search.
    host.answers = {true, true};
    const RunOutcome outcome =
        Run({QStringLiteral("  rock\t"), QString(), QStringLiteral("jazz"), QStringLiteral("pop")},
            host);

    QCOMPARE(outcome.end, RunEnd::Completed);
    QCOMPARE(host.events, QStringList({
                              "keyword 0 rock 0",
                              "start search rock",
                              "finish search rock 200",
                              "start details r1",
                              "finish details r1 200",
                              "row 1",
                              "start details r3",
                              "finish details r3 403",
                              "ask details 403",
                              "keyword 2 jazz 3",
                              "start search jazz",
                              "finish search jazz 400",
                              "ask search 400",
                              "keyword 3 pop 3",
                              "start search pop",
                              "finish search pop 200",
                              "start details p1",
                              "finish details p1 200",
                              "row 4",
                          }));
    // Every finished request hands over its body as it arrived, a failed one's too.
    QCOMPARE(host.finishedBodies.size(), 6);
    // The bodies follow finish order: rock search, r1, r3, jazz, then pop search and p1.
    QCOMPARE(host.finishedBodies[0], m_searches["rock"].body);
    QCOMPARE(host.finishedBodies[1], m_details["r1"].body);
    QCOMPARE(host.finishedBodies[2], QuotaExceededBody());
    QCOMPARE(host.finishedBodies[3], KeyInvalidBody());
    QVERIFY(!host.negativeElapsed);
}

void SearchRunTest::failedResponseReachesQuestion_data()
{
    QTest::addColumn<bool>("failSearch");
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("search: quota exceeded")
        << true << Response::Json(QuotaExceededBody(), 403) << 403 << QuotaExceededBody();
    QTest::newRow("search: key invalid")
        << true << Response::Json(KeyInvalidBody(), 400) << 400 << KeyInvalidBody();
    QTest::newRow("search: access not configured")
        << true << Response::Json(AccessNotConfiguredBody(), 403) << 403
        << AccessNotConfiguredBody();
    QTest::newRow("search: no body") << true << Response::Status(503) << 503 << QByteArray();
    QTest::newRow("details: quota exceeded")
        << false << Response::Json(QuotaExceededBody(), 403) << 403 << QuotaExceededBody();
    QTest::newRow("details: access not configured")
        << false << Response::Json(AccessNotConfiguredBody(), 403) << 403
        << AccessNotConfiguredBody();
}

void SearchRunTest::failedResponseReachesQuestion()
{
    QFETCH(bool, failSearch);
    QFETCH(Response, response);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    // No answers are scripted, so the one question is answered No.
    m_searches["rock"] = failSearch ? response : Response::Json(SearchBodyFor({"v1"}));
    if (!failSearch)
        m_details["v1"] = response;
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);

    QCOMPARE(host.failures.size(), 1);
    const FailedRequest& failure = host.failures[0];
    QCOMPARE(failure.kind, failSearch ? RequestKind::Search : RequestKind::Details);
    QCOMPARE(failure.status, status);
    QCOMPARE(failure.body, body);
    // FailedRequestQuestion, given the same failure, must build exactly the question the host was
    // asked. It must also match the fixed text for its kind.
    QCOMPARE(host.questions, QStringList({FailedRequestQuestion(failure)}));
    QCOMPARE(host.questions[0], failSearch ? KeywordQuestion(status) : VideoQuestion(status));
}

void SearchRunTest::resumeUsesKeptSearchResponse()
{
    // zero: z1, z2 (numbers 1, 2). one: o1 to o4 (3 to 6). two: t1, t2 (7, 8).
    const QByteArray oneBody = SearchBodyFor({"o1", "o2", "o3", "o4"}, "4321");
    m_searches["zero"] = Response::Json(SearchBodyFor({"z1", "z2"}));
    m_searches["one"] = Response::Json(oneBody);
    m_searches["two"] = Response::Json(SearchBodyFor({"t1", "t2"}));
    // Built with "0" as the second argument, o3's details are reported as not existing, so o3
    // takes a number but gives no row.
    m_details["o3"] = Response::Json(DetailsBody(VideoJson("o3", {}, FullStatistics), "0"));
    const QStringList lines = {"zero", "one", "", "two"};

    ScriptedHost whole;
    QCOMPARE(Run(lines, whole).end, RunEnd::Completed);
    // Whole run: z1 1, z2 2, o1 3, o2 4, o3 5 (no row), o4 6, t1 7, t2 8.
    QCOMPARE(whole.Ranks(), QList<int>({1, 2, 3, 4, 6, 7, 8}));

    // The continuation: line 1's search response was kept, ranks 3 and 5 are stored. The search
    // would fail now, so a sent search would show as a question.
    m_server->ClearRecords();
    // Any search for "one" now fails, so a question would show that it was sent.
    m_searches["one"] = Response::Status(500);
    ResumePoint resume;
    resume.lineIndex = 1;
    resume.runningNumber = 2;
    resume.searchBody = oneBody;
    resume.storedRanks = {3, 5};
    ScriptedHost continued;
    const RunOutcome outcome = Run(lines, continued, &resume);

    QCOMPARE(outcome.end, RunEnd::Completed);
    QCOMPARE(outcome.keywordsDone, 2);
    QCOMPARE(outcome.nextLine, qsizetype(4));
    QVERIFY(continued.questions.isEmpty());
    QCOMPARE(
        Targets().filter(QStringLiteral("/search?")),
        QStringList({"/youtube/v3/search?key=KEY&part=snippet&q=two&maxResults=20&type=video"}));
    QCOMPARE(continued.events.first(), QStringLiteral("keyword 1 one 2"));
    QVERIFY(!continued.events.contains(QStringLiteral("start search one")));
    QVERIFY(!continued.events.contains(QStringLiteral("start details o1")));
    QVERIFY(!continued.events.contains(QStringLiteral("start details o3")));
    // o4 took 6, so "two" starts after 6.
    QVERIFY(continued.events.contains(QStringLiteral("keyword 3 two 6")));
    // o3 is not fetched (stored), so its "not exists" is not shown again.
    QVERIFY(continued.messages.isEmpty());
    QCOMPARE(whole.messages, QStringList({QStringLiteral("Video with ID = o3 not exists")}));

    // The rows it adds are those the uninterrupted run gave for the same numbers.
    QCOMPARE(continued.Ranks(), QList<int>({4, 6, 7, 8}));
    // Each continued row is matched by rank to the uninterrupted run and compared field by field
    // through RowText.
    for (const auto& row : continued.rows) {
        const auto same = std::find_if(whole.rows.begin(), whole.rows.end(),
                                       [&](const auto& other) { return other->rank == row->rank; });
        QVERIFY(same != whole.rows.end());
        QCOMPARE(RowText(*row), RowText(**same));
    }
}

void SearchRunTest::resumeWithoutKeptResponseSearchesAgain()
{
    m_searches["zero"] = Response::Json(SearchBodyFor({"z1"}));
    m_searches["one"] = Response::Json(SearchBodyFor({"o1", "o2"}));
    ResumePoint resume;
    resume.lineIndex = 1;
    resume.runningNumber = 1;
    ScriptedHost host;
    const RunOutcome outcome = Run({QStringLiteral("zero"), QStringLiteral("one")}, host, &resume);

    QCOMPARE(outcome.end, RunEnd::Completed);
    QCOMPARE(outcome.keywordsDone, 1);
    QCOMPARE(host.events.mid(0, 3),
             QStringList({"keyword 1 one 1", "start search one", "finish search one 200"}));
    QCOMPARE(host.Ranks(), QList<int>({2, 3}));
    for (const QString& target : Targets())
        QVERIFY2(!target.contains(QLatin1String("q=zero")), qPrintable(target));
}

void SearchRunTest::forwardingHostPassesEveryCall()
{
    // Traced: r2's details fail 400 (Yes), r3 is not found (message), jazz fails 403 (Yes), and
    // pop's search has no items.
    m_searches["rock"] = Response::Json(SearchBodyFor({"r1", "r2", "r3"}));
    m_details["r2"] = Response::Json(KeyInvalidBody(), 400);
    m_details["r3"] = Response::Json(DetailsBody(VideoJson("r3"), "0"));
    m_searches["jazz"] = Response::Json(QuotaExceededBody(), 403);
    m_searches["pop"] = Response::Json(SearchBodyFor({}, "0"));
    const QStringList lines = {"rock", "jazz", "pop"};

    ScriptedHost direct;
    direct.answers = {true, true};
    const RunOutcome directOutcome = Run(lines, direct);

    m_server->ClearRecords();
    ScriptedHost inner;
    inner.answers = {true, true};
    // Every call the run makes on the forwarding host must reach inner, so inner's records must
    // match the direct run's exactly.
    ForwardingHost forwarding(inner);
    Serve();
    const RunOutcome forwardedOutcome =
        RunSearch(lines, Key, *m_client, forwarding, m_server->BaseAddress());

    QCOMPARE(directOutcome.end, RunEnd::Completed);
    QCOMPARE(forwardedOutcome.end, directOutcome.end);
    QCOMPARE(inner.events, direct.events);
    QCOMPARE(inner.pumps, direct.pumps);
    QCOMPARE(inner.finishedBodies, direct.finishedBodies);
    QCOMPARE(inner.failures.size(), 2);
    // The second failure is jazz's search, with its body handed over.
    QCOMPARE(inner.failures[1].body, QuotaExceededBody());
    QCOMPARE(inner.Ids(), direct.Ids());

    // The stop flag is read through it too.
    ScriptedHost stopped;
    // Stop is already set when the run starts, so it ends Stopped at once.
    stopped.stop = true;
    ForwardingHost stoppedForwarding(stopped);
    QCOMPARE(RunSearch(lines, Key, *m_client, stoppedForwarding, m_server->BaseAddress()).end,
             RunEnd::Stopped);
}

// Runs the tests with a non-GUI application object, which is enough for the network client and
// test server.
QTEST_GUILESS_MAIN(SearchRunTest)
#include "tst_SearchRun.moc"
