#include "TestHttpsServer.h"
#include "UserError.h"
#include "platform/HttpClient.h"
#include "platform/LocaleFacts.h"
#include "search/SearchRun.h"

#include <QtTest>

#include <functional>
#include <map>

using Response = TestHttpsServer::Response;

namespace {

const QString Key = QStringLiteral("KEY");

QByteArray SearchElement(const QByteArray& id)
{
    return R"({"kind":"youtube#searchResult","etag":"e","id":{"kind":"youtube#video","videoId":")" +
           id + R"("},"snippet":{"title":"ignored"}})";
}

QByteArray SearchBody(const QList<QByteArray>& elements, const QByteArray& total = "1000")
{
    return R"({"kind":"youtube#searchListResponse","pageInfo":{"totalResults":)" + total +
           R"(,"resultsPerPage":20},"items":[)" + elements.join(',') + "]}";
}

QByteArray SearchBodyFor(const QList<QByteArray>& ids, const QByteArray& total = "1000")
{
    QList<QByteArray> elements;
    for (const QByteArray& id : ids)
        elements.append(SearchElement(id));
    return SearchBody(elements, total);
}

QByteArray VideoJson(const QByteArray& id, const QByteArray& snippetExtra = {},
                     const QByteArray& videoExtra = {},
                     const QByteArray& published = "2024-03-05T10:00:00Z")
{
    QByteArray snippet = R"({"publishedAt":")" + published + R"(","title":"Title of )" + id +
                         R"(","description":"About )" + id + R"(")";
    if (!snippetExtra.isEmpty())
        snippet += ',' + snippetExtra;
    snippet += '}';
    QByteArray video = R"({"kind":"youtube#video","id":")" + id + R"(","snippet":)" + snippet;
    if (!videoExtra.isEmpty())
        video += ',' + videoExtra;
    return video + '}';
}

QByteArray DetailsBody(const QByteArray& video, const QByteArray& total = "1")
{
    return R"({"kind":"youtube#videoListResponse","pageInfo":{"totalResults":)" + total +
           R"(,"resultsPerPage":1},"items":[)" + video + "]}";
}

const QByteArray FullStatistics =
    R"("statistics":{"viewCount":"1500","likeCount":"42","favoriteCount":"3","commentCount":"7"})";

// A host that records what the run does and answers questions from a script.
class ScriptedHost : public SearchHost
{
public:
    void ProcessEvents() override
    {
        ++pumps;
        if (onPump)
            onPump(*this);
    }
    bool StopRequested() const override { return stop; }
    bool AskYesNo(const QString& question) override
    {
        questions.append(question);
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void ShowMessage(const QString& text) override { messages.append(text); }
    void RequestStarting(Request kind) override { requests.append(kind); }
    void AppendRow(std::unique_ptr<TYouTubeItem> record) override
    {
        rows.push_back(std::move(record));
    }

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
    QList<bool> answers;
    QStringList questions;
    QStringList messages;
    QList<Request> requests;
    std::vector<std::unique_ptr<TYouTubeItem>> rows;
    std::function<void(ScriptedHost&)> onPump;
};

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

class tst_SearchRun : public QObject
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
    void videoValues_data();
    void videoValues();
    void publishedAtInLocalTime();
    void keywordKeepsCaseAddressLowers();
    void keyOfBlanksGoesIntoEveryRequest();
    void requiredValueEndsRun_data();
    void requiredValueEndsRun();
    void bodyCutAfter200IsUsed();

private:
    // Serves search responses by the raw q value and details responses by id.
    void Serve();
    QStringList Targets() const;
    void Run(const QStringList& lines, ScriptedHost& host);

    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
    std::map<QByteArray, Response> m_searches;
    std::map<QByteArray, Response> m_details;
};

void tst_SearchRun::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    m_client = std::make_unique<HttpClient>(m_server->CaFile());
    m_server->SetHandler([this](const TestHttpsServer::Request& request) {
        const QUrlQuery query(QUrl::fromEncoded("http://x" + request.target));
        const std::map<QByteArray, Response>* table = nullptr;
        QByteArray name;
        if (request.target.startsWith("/youtube/v3/search?")) {
            table = &m_searches;
            name = query.queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded).toUtf8();
        } else if (request.target.startsWith("/youtube/v3/videos?")) {
            table = &m_details;
            name = query.queryItemValue(QStringLiteral("id"), QUrl::FullyEncoded).toUtf8();
        }
        if (table) {
            if (const auto found = table->find(name); found != table->end())
                return found->second;
        }
        return Response::Status(404);
    });
}

void tst_SearchRun::init()
{
    m_searches.clear();
    m_details.clear();
    m_server->ClearRecords();
}

// Every id of a search response gets a plain details response unless the test set one.
void tst_SearchRun::Serve()
{
    for (const auto& [q, response] : m_searches) {
        Q_UNUSED(q);
        const QRegularExpression idPattern(QStringLiteral("\"videoId\":\"([^\"]*)\""));
        auto matches = idPattern.globalMatch(QString::fromUtf8(response.body));
        while (matches.hasNext()) {
            const QByteArray id = matches.next().captured(1).toUtf8();
            if (!m_details.count(id))
                m_details[id] = Response::Json(DetailsBody(VideoJson(id, {}, FullStatistics)));
        }
    }
}

QStringList tst_SearchRun::Targets() const
{
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

void tst_SearchRun::Run(const QStringList& lines, ScriptedHost& host)
{
    Serve();
    RunSearch(lines, Key, *m_client, host, m_server->BaseAddress());
}

void tst_SearchRun::blankLinesTakeNothing()
{
    m_searches["rock"] = Response::Json(SearchBodyFor({"a1"}));
    ScriptedHost host;
    Run({QString(), QStringLiteral("\t\t"), QStringLiteral("  "), QStringLiteral("rock")}, host);

    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/search?key=KEY&part=snippet&q=rock&maxResults=20&type=video",
                          "/youtube/v3/videos?id=a1&key=KEY&part=snippet,contentDetails,"
                          "statistics,status"}));
    QCOMPARE(host.Ranks(), QList<int>({1}));
    // One pump before the keyword and one after its row; none for the blank lines.
    QCOMPARE(host.pumps, 2);
    QCOMPARE(host.requests, QList<SearchHost::Request>(
                                {SearchHost::Request::Search, SearchHost::Request::Details}));
}

void tst_SearchRun::numberingAcrossKeywordsAndGaps()
{
    QList<QByteArray> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty.append("r" + QByteArray::number(i));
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
    host.answers = {true};
    Run({QStringLiteral("rock"), QStringLiteral("jazz")}, host);

    QList<int> expected;
    for (int i = 1; i <= 20; ++i)
        expected.append(i);
    expected << 21 << 23;
    QCOMPARE(host.Ranks(), expected);
    QCOMPARE(host.Ids().mid(20), QStringList({"j1", "j3"}));
    QCOMPARE(host.questions, QStringList({VideoQuestion(500)}));
    QCOMPARE(host.messages, QStringList({QStringLiteral("Video with ID = j5 not exists")}));
    QCOMPARE(host.rows.back()->totalResults, 1000);
    QCOMPARE(host.rows.back()->keyword, QStringLiteral("jazz"));
}

void tst_SearchRun::failedSearchAnsweredYesTakesNoNumber()
{
    m_searches["first"] = Response::Status(403);
    m_searches["second"] = Response::Json(SearchBodyFor({"s1", "s2"}));
    ScriptedHost host;
    host.answers = {true};
    Run({QStringLiteral("first"), QStringLiteral("second")}, host);

    QCOMPARE(host.questions, QStringList({KeywordQuestion(403)}));
    QCOMPARE(host.Ranks(), QList<int>({1, 2}));
}

void tst_SearchRun::answersAtTheQuestions_data()
{
    QTest::addColumn<bool>("failSearch");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("expectedIds");
    QTest::addColumn<int>("expectedRequests");

    // Keyword one: videos a1, a2 (fails), a3. Keyword two: b1. Or keyword one's search fails.
    QTest::newRow("video No leaves the keyword, run goes on")
        << false << false << QStringList({"a1", "b1"}) << 5;
    QTest::newRow("video Yes goes on with the next video")
        << false << true << QStringList({"a1", "a3", "b1"}) << 6;
    QTest::newRow("keyword No ends the run") << true << false << QStringList() << 1;
    QTest::newRow("keyword Yes goes on") << true << true << QStringList({"b1"}) << 3;
}

void tst_SearchRun::answersAtTheQuestions()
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
    host.answers = {answer};
    Run({QStringLiteral("one"), QStringLiteral("two")}, host);

    QCOMPARE(host.Ids(), expectedIds);
    QCOMPARE(host.questions, QStringList({failSearch ? KeywordQuestion(500) : VideoQuestion(404)}));
    QCOMPARE(m_server->Requests().size(), expectedRequests);
}

void tst_SearchRun::stopDuringKeywordFinishesIt()
{
    m_searches["one"] = Response::Json(SearchBodyFor({"a1", "a2", "a3", "a4", "a5"}));
    m_searches["two"] = Response::Json(SearchBodyFor({"b1"}));
    // Requested while the third video is fetched: it is seen at the next pump, after that row.
    m_details["a3"] = Response::Json(DetailsBody(VideoJson("a3")));
    ScriptedHost host;
    host.onPump = [](ScriptedHost& self) {
        if (self.rows.size() == 3)
            self.stop = true;
    };
    Run({QStringLiteral("one"), QString(), QStringLiteral("two")}, host);

    QCOMPARE(host.Ids(), QStringList({"a1", "a2", "a3", "a4", "a5"}));
    for (const QString& target : Targets())
        QVERIFY2(!target.contains(QLatin1String("q=two")), qPrintable(target));
}

void tst_SearchRun::noNetworkAsksWithMinusOne()
{
    ScriptedHost host;
    host.answers = {true};
    RunSearch({QStringLiteral("rock"), QStringLiteral("jazz")}, Key, *m_client, host,
              TestHttpsServer::UnusedBaseAddress());
    QCOMPARE(host.questions, QStringList({KeywordQuestion(-1), KeywordQuestion(-1)}));
    QVERIFY(host.rows.empty());
}

void tst_SearchRun::videoValues_data()
{
    QTest::addColumn<QByteArray>("snippetExtra");
    QTest::addColumn<QByteArray>("videoExtra");
    QTest::addColumn<QStringList>("expected"); // field=value pairs checked on the record

    QTest::newRow("all values")
        << QByteArray(
               R"("tags":["a","b c"],"categoryId":"10","thumbnails":{"default":{"url":"u","width":120,"height":90}})")
        << QByteArray(R"("contentDetails":{"duration":"125"},)" + FullStatistics)
        << QStringList({"tags=ab c", "category=10", "thumb_sq=120", "thumb_hq=90", "duration=125",
                        "viewCount=1500", "likeCount=42", "commentCount=7", "favoriteCount=3"});
    QTest::newRow("no statistics") << QByteArray() << QByteArray()
                                   << QStringList({"viewCount=0", "likeCount=", "commentCount=0",
                                                   "tags=", "thumb_sq=", "duration=0"});
    QTest::newRow("statistics without likeCount")
        << QByteArray() << QByteArray(R"("statistics":{"viewCount":"5"})")
        << QStringList({"viewCount=5", "likeCount=0", "commentCount=0"});
    QTest::newRow("statistics not an object")
        << QByteArray() << QByteArray(R"("statistics":"none")")
        << QStringList({"viewCount=0", "likeCount=0", "commentCount=0", "favoriteCount=0"});
    QTest::newRow("view count above 32 bits")
        << QByteArray() << QByteArray(R"("statistics":{"viewCount":"2147483648","likeCount":"9"})")
        << QStringList({"viewCount=0", "likeCount=9"});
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

void tst_SearchRun::videoValues()
{
    QFETCH(QByteArray, snippetExtra);
    QFETCH(QByteArray, videoExtra);
    QFETCH(QStringList, expected);

    m_searches["rock"] = Response::Json(SearchBodyFor({"v1"}));
    m_details["v1"] = Response::Json(DetailsBody(VideoJson("v1", snippetExtra, videoExtra)));
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(int(host.rows.size()), 1);
    const TYouTubeItem& item = *host.rows.front();
    QCOMPARE(item.title, QStringLiteral("Title of v1"));
    QCOMPARE(item.description, QStringLiteral("About v1"));

    const std::map<QString, QString> actual{
        {"tags", item.tags},
        {"category", item.category},
        {"thumb_sq", item.thumb_sq},
        {"thumb_hq", item.thumb_hq},
        {"duration", QString::number(item.duration)},
        {"viewCount", QString::number(item.viewCount)},
        {"likeCount", item.likeCount},
        {"commentCount", QString::number(item.commentCount)},
        {"favoriteCount", QString::number(item.favoriteCount)},
    };
    for (const QString& pair : expected) {
        const QString field = pair.section(QLatin1Char('='), 0, 0);
        QCOMPARE(field + QLatin1Char('=') + actual.at(field), pair);
    }
}

void tst_SearchRun::publishedAtInLocalTime()
{
    // This test program runs one hour east of UTC (TZ set by its CMake registration).
    m_searches["rock"] = Response::Json(SearchBodyFor({"v1", "v2"}));
    m_details["v1"] = Response::Json(DetailsBody(VideoJson("v1", {}, {}, "2023-12-01T23:30:00Z")));
    m_details["v2"] =
        Response::Json(DetailsBody(VideoJson("v2", {}, {}, "2023-12-01T23:30:00.123-05:00")));
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(int(host.rows.size()), 2);
    QCOMPARE(host.rows[0]->uploaded, ShortDateText(QDate(2023, 12, 2)));
    QCOMPARE(host.rows[1]->uploaded, ShortDateText(QDate(2023, 12, 2)));
}

void tst_SearchRun::keywordKeepsCaseAddressLowers()
{
    m_searches["rock%20music"] = Response::Json(SearchBodyFor({"v1"}));
    Serve();
    ScriptedHost host;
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

void tst_SearchRun::keyOfBlanksGoesIntoEveryRequest()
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

void tst_SearchRun::requiredValueEndsRun_data()
{
    QTest::addColumn<QByteArray>("secondSearch");
    QTest::addColumn<QByteArray>("secondDetails");

    const QByteArray okSearch = SearchBodyFor({"b1", "b2"});
    QTest::newRow("search without pageInfo") << QByteArray(R"({"items":[]})") << QByteArray();
    QTest::newRow("search pageInfo without totalResults")
        << QByteArray(R"({"pageInfo":{},"items":[]})") << QByteArray();
    QTest::newRow("search body is HTML") << QByteArray("<html>quota</html>") << QByteArray();
    QTest::newRow("search items not an array")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":{}})") << QByteArray();
    QTest::newRow("element not an object")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[1]})") << QByteArray();
    QTest::newRow("element without kind")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[{"id":{"videoId":"b1"}}]})")
        << QByteArray();
    QTest::newRow("search result without videoId")
        << QByteArray(
               R"({"pageInfo":{"totalResults":1},"items":[{"kind":"youtube#searchResult","id":{}}]})")
        << QByteArray();
    QTest::newRow("details without pageInfo") << okSearch << QByteArray(R"({"items":[]})");
    QTest::newRow("details items empty")
        << okSearch << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[]})");
    QTest::newRow("details without snippet")
        << okSearch << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[{"id":"b1"}]})");
    QTest::newRow("details publishedAt invalid")
        << okSearch << DetailsBody(VideoJson("b1", {}, {}, "yesterday"));
    QTest::newRow("details without publishedAt")
        << okSearch
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[{"snippet":{"title":"t"}}]})");
}

void tst_SearchRun::requiredValueEndsRun()
{
    QFETCH(QByteArray, secondSearch);
    QFETCH(QByteArray, secondDetails);

    m_searches["one"] = Response::Json(SearchBodyFor({"a1"}));
    m_searches["two"] = Response::Json(secondSearch);
    if (!secondDetails.isEmpty())
        m_details["b1"] = Response::Json(secondDetails);
    m_searches["three"] = Response::Json(SearchBodyFor({"c1"}));

    ScriptedHost host;
    QString message;
    try {
        Run({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, host);
    } catch (const UserError& error) {
        message = error.Message();
    }
    QVERIFY2(!message.isEmpty(), "the run did not end by a failure");
    QCOMPARE(host.Ids(), QStringList({"a1"}));
    for (const QString& target : Targets())
        QVERIFY2(!target.contains(QLatin1String("q=three")), qPrintable(target));
}

void tst_SearchRun::bodyCutAfter200IsUsed()
{
    // The body breaks off before the second element: the first element was read in full.
    const QByteArray body = SearchBodyFor({"v1", "v2"});
    Response response = Response::Json(body);
    response.cutBodyAt = body.indexOf(SearchElement("v2"));
    m_searches["rock"] = response;
    ScriptedHost host;
    Run({QStringLiteral("rock")}, host);
    QCOMPARE(host.Ids(), QStringList({"v1"}));
    QVERIFY(host.questions.isEmpty());
}

QTEST_GUILESS_MAIN(tst_SearchRun)
#include "tst_SearchRun.moc"
