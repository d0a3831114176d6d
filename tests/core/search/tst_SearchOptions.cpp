// The search options in the run against the local HTTPS server: region and language in the
// search address, one details request per keyword giving what one per video gives, and the
// channels request with its answers and failures. Plus the reading of the codes.

#include "FakeApi.h"
#include "TestHttpsServer.h"
#include "core/files/ProjectFile.h"
#include "core/platform/HttpClient.h"
#include "core/quota/FailureWords.h"
#include "core/search/SearchRun.h"

#include <QtTest>

namespace {

// API key handed to every run; each expected target carries it as key=KEY, and the odd-id test
// checks that no request carries any other key.
const QString Key = QStringLiteral("KEY");
// Query tail of every video details request after its id list, so an expected target is written as
// "/youtube/v3/videos?id=" plus the ids plus this.
const QString Details = QStringLiteral("&key=KEY&part=snippet,contentDetails,statistics,status");

// Records what the run tells it, every call in order but the pumps, and answers questions from
// a list (No when it is used up).
class RecordingHost : public SearchHost
{
public:
    // Event pumps are ignored, so they never show up in events.
    void ProcessEvents() override {}
    // Read by the run between steps; AppendRow sets the flag once the row numbered stopAtRank has
    // arrived.
    bool StopRequested() const override { return stopRequested; }
    // Keeps the line index of each keyword the run announces, so a test can tell whether the next
    // keyword was started before a failure.
    void KeywordStarting(qsizetype lineIndex, const QString&, int32_t) override
    {
        startedLines.append(lineIndex);
    }
    // section from index 1 with no end keeps everything after the first CRLF, so the events hold
    // the question without its first line. Answers are taken in order, and No is given once the
    // list is empty.
    bool AskYesNo(const QString& question, const FailedRequest&) override
    {
        events.append(QStringLiteral("ask ") + question.section(QLatin1String("\r\n"), 1));
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void ShowMessage(const QString& text) override
    {
        events.append(QStringLiteral("message ") + text);
    }
    using SearchHost::AppendRow;
    // Forwards with default extras, so a row without extras is recorded in the same shape as one
    // with them.
    void AppendRow(std::unique_ptr<VideoRecord> record) override
    {
        AppendRow(std::move(record), RowExtras());
    }
    // Row text is the stored fields, then channel id, channel title, tags joined by '+' (or "-"
    // when there are none) and duration in seconds (or -1 when unknown), all joined by '|'. For
    // example, a video made by Video("a1", "UCa1") ends in "|UCa1|Title UCa1|t1+t2|180", since
    // PT3M is 180 seconds.
    void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras) override
    {
        QStringList fields;
        for (int i = 0; i < StoredFieldCount; ++i)
            fields.append(StoredFieldValue(*record, i).toString());
        fields << extras.channelId << extras.channelTitle
               << (extras.tags ? extras.tags->join(QLatin1Char('+')) : QStringLiteral("-"))
               << QString::number(extras.durationSeconds.value_or(-1));
        rows.append(fields.join(QLatin1Char('|')));
        // Only the rank is logged, so event lists show the running number of each row.
        events.append(QStringLiteral("row %1").arg(record->rank));
        // awaitAtRow.value gives 0 past its end, so rows beyond the list wait for nothing. The
        // wait is capped at 2000 ms, after which whatever count the server holds is recorded and
        // the comparison in the test shows the difference.
        if (server) {
            // The server reads a request a moment after it went out: it is given that moment.
            const qsizetype awaited = awaitAtRow.value(sentAtRow.size());
            QElapsedTimer patience;
            patience.start();
            while (server->Requests().size() < awaited && patience.elapsed() < 2000)
                QThread::msleep(1);
            sentAtRow.append(int(server->Requests().size()));
        }
        // Checked after the row is recorded, so the row with this rank is always kept before the
        // stop.
        if (record->rank == stopAtRank)
            stopRequested = true;
    }
    // The kind's integer value picks the name: 0 search, 1 details, 2 channels; the subject is the
    // keyword or the comma-joined ids.
    void RequestStarting(RequestKind kind, const QString& subject) override
    {
        const char* names[] = {"search", "details", "channels"};
        events.append(QStringLiteral("send %1 %2").arg(QLatin1String(names[int(kind)]), subject));
    }
    // Each channels answer is kept whole in answers_, and the event records its keyword and HTTP
    // status, or -1 when there was none.
    void ChannelsAnswered(const ChannelsAnswer& answer) override
    {
        answers_.append(answer);
        events.append(QStringLiteral("channels %1 %2").arg(answer.keyword).arg(answer.status));
    }

    // Yes/No replies handed out one per question, in order.
    QList<bool> answers;
    // When given, how many requests the server had at each row (waiting a little for the
    // number in awaitAtRow).
    const TestHttpsServer* server = nullptr;
    // Request counts to wait for, one per row in arrival order.
    QList<int> awaitAtRow;
    // Request counts actually seen at each row, compared with awaitAtRow by the test.
    QList<int> sentAtRow;
    QList<qsizetype> startedLines;
    // A stop is asked for once the row with this number has arrived.
    int32_t stopAtRank = -1;
    // Set only by AppendRow once stopAtRank is reached; never cleared.
    bool stopRequested = false;
    // Every host call but the pumps and KeywordStarting, in the order made, as "send …", "ask …",
    // "message …", "row N" or "channels …".
    QStringList events;
    QStringList rows;
    // Channels answers, kept apart from answers, which holds the replies to questions.
    QList<ChannelsAnswer> answers_;
};

// Video JSON with tags t1 and t2, category 10, full statistics and a three-minute duration.
// Channel id and title are added only when a channel is given, the title being "Title " plus the
// id.
QByteArray Video(const QByteArray& id, const QByteArray& channel = {})
{
    QByteArray snippet = R"("tags":["t1","t2"],"categoryId":"10")";
    if (!channel.isEmpty())
        snippet += R"(,"channelId":")" + channel + R"(","channelTitle":"Title )" + channel + "\"";
    return VideoJson(id, snippet, FullStatistics + R"(,"contentDetails":{"duration":"PT3M"})");
}

// Default options except that details are fetched with one request per keyword rather than one per
// video.
SearchOptions PerKeyword()
{
    SearchOptions options;
    options.details = DetailsRequests::PerKeyword;
    return options;
}

} // namespace

class SearchOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    // One server and one client serve every test; the client is built on the server's CA file so
    // it accepts the server's certificate.
    void initTestCase();
    // Clears requests left by the previous test function; Run clears again so Targets shows one
    // run only.
    void init() { m_server->ClearRecords(); }

    void codesRead_data();
    void codesRead();
    void optionsText();
    void regionAndLanguageReachTheSearch_data();
    void regionAndLanguageReachTheSearch();
    void bothDetailsModesGiveTheSameRows();
    void failedBatchAsksOnceAndGoesOn_data();
    void failedBatchAsksOnceAndGoesOn();
    void malformedElementEndsBothModesAlike();
    void channelSizesAfterEachKeyword();
    void failedChannelsRequestNeverStopsTheRun_data();
    void failedChannelsRequestNeverStopsTheRun();
    void resumedKeywordAsksForItsKeptRowsChannels();
    void oddIdsGoIntoAddressesWhole();
    void nextSearchOutBeforeTheRowsAreRead_data();
    void nextSearchOutBeforeTheRowsAreRead();
    void malformedDetailsAfterTheNextSearchWentOut_data();
    void malformedDetailsAfterTheNextSearchWentOut();
    void stopOnceTheNextSearchIsOut_data();
    void stopOnceTheNextSearchIsOut();

private:
    // Installs the fake API's handler and clears the server's records before running, so Targets
    // and Requests hold exactly this run's requests. A null resume starts from the first line.
    RunOutcome Run(const FakeApi& api, const QStringList& lines, RecordingHost& host,
                   const SearchOptions& options, const ResumePoint* resume = nullptr);
    // Path and query of each request as the server received it, in arrival order, still
    // percent-encoded.
    QStringList Targets() const;

    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

void SearchOptionsTest::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
    m_client = std::make_unique<HttpClient>(m_server->CaFile());
}

RunOutcome SearchOptionsTest::Run(const FakeApi& api, const QStringList& lines, RecordingHost& host,
                                  const SearchOptions& options, const ResumePoint* resume)
{
    m_server->SetHandler(api.Handler());
    m_server->ClearRecords();
    return RunSearch(lines, Key, *m_client, host, m_server->BaseAddress(), resume, options);
}

QStringList SearchOptionsTest::Targets() const
{
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

void SearchOptionsTest::codesRead_data()
{
    QTest::addColumn<bool>("region");
    QTest::addColumn<QString>("text");
    // A "" literal gives an empty but non-null QString, which means accepted as "any"; QString()
    // is null and means the text must be refused.
    QTest::addColumn<QString>("expected"); // null: refused

    QTest::newRow("region upper") << true << "FR"
                                  << "FR";
    // Lower-case input is accepted and given back in upper case.
    QTest::newRow("region lower") << true << "jp"
                                  << "JP";
    QTest::newRow("region empty is any") << true << ""
                                         << "";
    // Two letters of the right shape are still refused when no country or territory has that code.
    QTest::newRow("region unknown") << true << "XX" << QString();
    QTest::newRow("region three letters") << true << "FRA" << QString();
    QTest::newRow("region digits") << true << "41" << QString();
    QTest::newRow("region with blank") << true << "F " << QString();
    // Only codes assigned to a country or territory: no groupings, reserved or user codes.
    for (const char* code : {"EU", "QO", "XK", "AC", "CP", "DG", "EA", "IC", "TA", "EZ", "UN", "UK",
                             "AA", "QM", "XA", "ZZ"})
        QTest::newRow(qPrintable(QStringLiteral("region %1 refused").arg(QLatin1String(code))))
            << true << QString::fromLatin1(code) << QString();
    // A refused code stays refused in lower case, so refusal is decided after case folding.
    QTest::newRow("region eu refused") << true << "eu" << QString();
    // The dotless ı upper-cases to I, which would make "IT"; refusing it shows that only plain
    // letters are taken, not letters that only become A–Z once case-mapped.
    QTest::newRow("region with a dotless i") << true << QStringLiteral("\u0131t") << QString();
    // Each of these is accepted and given back unchanged.
    for (const char* code : {"AQ", "BV", "HM", "UM", "SS", "BQ", "CW", "SX", "PS", "TW", "AX"})
        QTest::newRow(qPrintable(QStringLiteral("region %1").arg(QLatin1String(code))))
            << true << QString::fromLatin1(code) << QString::fromLatin1(code);
    // Language subtags come back in lower case, script subtags with a capital first letter
    // (zh-Hans), and region subtags in upper case (pt-BR).
    QTest::newRow("language two letters") << false << "fr"
                                          << "fr";
    QTest::newRow("language upper") << false << "DE"
                                    << "de";
    QTest::newRow("language script tag") << false << "ZH-hans"
                                         << "zh-Hans";
    QTest::newRow("language region tag") << false << "pt-br"
                                         << "pt-BR";
    QTest::newRow("language empty is any") << false << ""
                                           << "";
    QTest::newRow("language three letters") << false << "fra" << QString();
    QTest::newRow("language unknown") << false << "qq" << QString();
    // Refusals cover a trailing hyphen, a subtag of nine letters and an underscore used as a
    // separator.
    QTest::newRow("language empty subtag") << false << "fr-" << QString();
    QTest::newRow("language long subtag") << false << "fr-abcdefghi" << QString();
    QTest::newRow("language underscore") << false << "zh_Hans" << QString();
}

// Each row goes to the region or the language reader. A refusal must give no code and a problem
// text quoting the input; an accepted text must come back in exactly the expected form.
void SearchOptionsTest::codesRead()
{
    QFETCH(bool, region);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString problem;
    const std::optional<QString> code =
        region ? ReadRegionCode(text, problem) : ReadLanguageCode(text, problem);
    if (expected.isNull()) {
        QVERIFY(!code);
        QCOMPARE(problem,
                 region ? QStringLiteral("'%1' is not a region code: give the two letters of a "
                                         "country, such as FR or US")
                              .arg(text)
                        : QStringLiteral("'%1' is not a language code: give the two letters of a "
                                         "language, such as fr or de, or a language tag such as "
                                         "zh-Hans")
                              .arg(text));
    } else {
        QVERIFY(code);
        QCOMPARE(*code, expected);
    }
}

// Default options give no text; with every option set, the parts come in the order region,
// language, details, channel sizes, separated by commas.
void SearchOptionsTest::optionsText()
{
    QCOMPARE(SearchOptionsText(SearchOptions()), QString());
    SearchOptions all{QStringLiteral("FR"), QStringLiteral("fr"), DetailsRequests::PerKeyword,
                      true};
    QCOMPARE(SearchOptionsText(all),
             QStringLiteral("region FR, language fr, details per keyword, channel sizes"));
    QVERIFY(!RegionChoices().isEmpty() && !LanguageChoices().isEmpty());
    bool france = false;
    // FR must be among the choices under the name France.
    for (const CodeChoice& choice : RegionChoices())
        france = france ||
                 (choice.code == QLatin1String("FR") && choice.name == QLatin1String("France"));
    QVERIFY(france);
    // The window offers exactly the codes the reading takes, each with its name.
    const QList<CodeChoice> regions = RegionChoices();
    // Every one of the 249 choices must be read back unchanged by ReadRegionCode and must carry a
    // name that is neither empty nor "Unknown".
    QCOMPARE(regions.size(), 249);
    for (const CodeChoice& choice : regions) {
        QString problem;
        QCOMPARE(ReadRegionCode(choice.code, problem), std::optional<QString>(choice.code));
        QVERIFY2(!choice.name.isEmpty() && choice.name != QLatin1String("Unknown"),
                 qPrintable(choice.code));
    }
}

void SearchOptionsTest::regionAndLanguageReachTheSearch_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tail");

    // Each row gives the query tail the search must end with: regionCode first, then
    // relevanceLanguage, and nothing at all when both are empty.
    QTest::newRow("neither") << ""
                             << ""
                             << "";
    QTest::newRow("region") << "FR"
                            << ""
                            << "&regionCode=FR";
    QTest::newRow("language") << ""
                              << "zh-Hans"
                              << "&relevanceLanguage=zh-Hans";
    QTest::newRow("both") << "JP"
                          << "pt-BR"
                          << "&regionCode=JP&relevanceLanguage=pt-BR";
}

void SearchOptionsTest::regionAndLanguageReachTheSearch()
{
    QFETCH(QString, region);
    QFETCH(QString, language);
    QFETCH(QString, tail);
    FakeApi api;
    // Stored under the lower-case keyword while the line is "Café Noir": the search carries
    // q=caf%C3%A9%20noir, the keyword lowered, é encoded as its UTF-8 bytes and the blank as %20.
    api.searches.insert(QStringLiteral("café noir"), SearchBodyFor({"v1"}));
    api.videos.insert(QStringLiteral("v1"), Video("v1"));
    RecordingHost host;
    SearchOptions options;
    options.region = region;
    options.language = language;
    QCOMPARE(Run(api, {QStringLiteral("Café Noir")}, host, options).end, RunEnd::Completed);
    // Region and language appear only on the search; the details request keeps the same tail in
    // every row.
    QCOMPARE(Targets(),
             QStringList({"/youtube/v3/search?key=KEY&part=snippet&q=caf%C3%A9%20noir&maxResults="
                          "20&type=video" +
                              tail,
                          "/youtube/v3/videos?id=v1" + Details}));
    QCOMPARE(host.rows.size(), 1);
}

// The second value handed to SearchBody for "one" and "two" is passed through as is. "three" has
// no stored search and gives no rows, and the empty line sends nothing.
void SearchOptionsTest::bothDetailsModesGiveTheSameRows()
{
    // one: a1, a channel, a2 (the API does not know it), a3. two: b1, a1 again, b2. three: none.
    FakeApi api;
    api.searches.insert(
        QStringLiteral("one"),
        SearchBody({SearchElement("a1"), R"({"kind":"youtube#channel","id":{"channelId":"c"}})",
                    SearchElement("a2"), R"({"kind":"youtube#video","id":"a3"})"},
                   "5000"));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1", "a1", "b2"}, "70"));
    for (const char* id : {"a1", "a3", "b1", "b2"})
        api.videos.insert(QString::fromLatin1(id), Video(id, "UC" + QByteArray(id)));
    const QStringList lines = {QStringLiteral("one"), QString(), QStringLiteral("Two"),
                               QStringLiteral("three")};

    RecordingHost perVideo;
    // Per video there are nine requests: four for "one" (search and a1, a2, a3), four for "two"
    // and the search of "three".
    QCOMPARE(Run(api, lines, perVideo, SearchOptions()).end, RunEnd::Completed);
    QCOMPARE(Targets().size(), 3 + 3 + 3);

    RecordingHost perKeyword;
    // Per keyword the channel element is left out of the batch, and a3, whose id is a bare string
    // rather than an object, is asked for like the rest.
    QCOMPARE(Run(api, lines, perKeyword, PerKeyword()).end, RunEnd::Completed);
    QCOMPARE(Targets(),
             QStringList({
                 "/youtube/v3/search?key=KEY&part=snippet&q=one&maxResults=20&type=video",
                 "/youtube/v3/videos?id=a1,a2,a3" + Details,
                 "/youtube/v3/search?key=KEY&part=snippet&q=two&maxResults=20&type=video",
                 "/youtube/v3/videos?id=b1,a1,b2" + Details,
                 "/youtube/v3/search?key=KEY&part=snippet&q=three&maxResults=20&type="
                 "video",
             }));

    // Both modes give the same rows; the a1 found again under "two" is kept as a row of its own.
    QCOMPARE(perKeyword.rows, perVideo.rows);
    QCOMPARE(perKeyword.rows.size(), 5);
    QVERIFY2(perKeyword.rows[0].contains(QStringLiteral("|Title of a1|")),
             qPrintable(perKeyword.rows[0]));
    QVERIFY(perKeyword.rows[0].endsWith(QStringLiteral("|UCa1|Title UCa1|t1+t2|180")));
    const QStringList messages =
        perKeyword.events.filter(QRegularExpression(QStringLiteral("^(message|row)")));
    QCOMPARE(messages,
             perVideo.events.filter(QRegularExpression(QStringLiteral("^(message|row)"))));
    // Numbers count every search element, the channel element included, and go on across keywords:
    // a1 is 1, the channel 2, a2 3 (its message in place of a row), a3 4, then b1 5, a1 6 and b2
    // 7.
    QCOMPARE(messages, QStringList({"row 1", "message Video with ID = a2 not exists", "row 4",
                                    "row 5", "row 6", "row 7"}));
}

void SearchOptionsTest::failedBatchAsksOnceAndGoesOn_data()
{
    QTest::addColumn<bool>("answer");
    // False gives a plain 503 for the batch.
    QTest::addColumn<bool>("cutShort"); // else a 503
    QTest::newRow("Yes") << true << false;
    QTest::newRow("No") << false << false;
    // The answer ends before its announced length after the second video: no video of it counts.
    QTest::newRow("Yes, answer cut short") << true << true;
    QTest::newRow("No, answer cut short") << false << true;
}

void SearchOptionsTest::failedBatchAsksOnceAndGoesOn()
{
    QFETCH(bool, answer);
    QFETCH(bool, cutShort);
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1", "a2", "a3"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    for (const char* id : {"a1", "a2", "a3", "b1"})
        api.videos.insert(QString::fromLatin1(id), Video(id));
    // Override for the batch of "one" only, keyed by path and ids; "two" is answered normally.
    TestHttpsServer::Response failed = TestHttpsServer::Response::Status(503);
    if (cutShort) {
        failed = TestHttpsServer::Response::Json(
            R"({"pageInfo":{"totalResults":3,"resultsPerPage":50},"items":[)" + Video("a1") + ',' +
            Video("a2") + ',' + Video("a3") + "]}");
        // The body stops inside a2's statistics, after a1 is complete; even so, none of a1, a2 or
        // a3 becomes a row.
        failed.cutBodyAt = failed.body.indexOf("likeCount", failed.body.indexOf(R"("id":"a2")"));
    }
    api.overrides.insert(QStringLiteral("videos?a1,a2,a3"), failed);

    RecordingHost host;
    host.answers = {answer};
    const RunOutcome outcome =
        Run(api, {QStringLiteral("one"), QStringLiteral("two")}, host, PerKeyword());
    // One question for the whole batch, no message and no rows for "one"; b1 is numbered 4 because
    // a1 to a3 took 1 to 3.
    QCOMPARE(outcome.end, RunEnd::Completed);
    // Either answer goes on with the next keyword; its numbers follow the failed one's.
    QCOMPARE(host.events, QStringList({"send search one", "send details a1,a2,a3",
                                       "ask Would you like to continue to handle next video?",
                                       "send search two", "send details b1", "row 4"}));
}

void SearchOptionsTest::malformedElementEndsBothModesAlike()
{
    FakeApi api;
    // The "5" is a search element that is not an object, placed between two good ones.
    api.searches.insert(QStringLiteral("one"),
                        SearchBody({SearchElement("a1"), "5", SearchElement("a2")}));
    api.videos.insert(QStringLiteral("a1"), Video("a1"));
    api.videos.insert(QStringLiteral("a2"), Video("a2"));
    RecordingHost perVideo;
    const RunOutcome first = Run(api, {QStringLiteral("one")}, perVideo, SearchOptions());
    RecordingHost perKeyword;
    const RunOutcome second = Run(api, {QStringLiteral("one")}, perKeyword, PerKeyword());
    QCOMPARE(first.end, RunEnd::Failed);
    QCOMPARE(second.end, RunEnd::Failed);
    // Both modes end failed with the same message and keep only a1.
    QCOMPARE(second.message, first.message);
    QCOMPARE(perKeyword.rows, perVideo.rows);
    QCOMPARE(perKeyword.rows.size(), 1);
    // Per keyword, the batch sent before the failure holds only a1, the id read before the bad
    // element.
    QCOMPARE(Targets().last(), "/youtube/v3/videos?id=a1" + Details);
}

void SearchOptionsTest::channelSizesAfterEachKeyword()
{
    // UC1 twice, UC2 hiding its count, UC3 unknown to the API, a video without a channel.
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1", "a2", "a3", "a4", "a5"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    api.videos.insert(QStringLiteral("a1"), Video("a1", "UC1"));
    api.videos.insert(QStringLiteral("a2"), Video("a2", "UC2"));
    api.videos.insert(QStringLiteral("a3"), Video("a3", "UC1"));
    api.videos.insert(QStringLiteral("a4"), Video("a4"));
    api.videos.insert(QStringLiteral("a5"), Video("a5", "UC3"));
    api.videos.insert(QStringLiteral("b1"), Video("b1", "UC1"));
    api.channels.insert(QStringLiteral("UC1"), ChannelJson("UC1", "15300"));
    // The third argument makes UC2 hide its subscriber count; UC3 is never inserted, so the API
    // does not know it.
    api.channels.insert(QStringLiteral("UC2"), ChannelJson("UC2", {}, true));

    for (const DetailsRequests details : {DetailsRequests::PerVideo, DetailsRequests::PerKeyword}) {
        SearchOptions options;
        options.details = details;
        options.channelSizes = true;
        RecordingHost host;
        QCOMPARE(Run(api, {QStringLiteral("one"), QStringLiteral("two")}, host, options).end,
                 RunEnd::Completed);
        QCOMPARE(host.rows.size(), 6);
        // The request lists each channel once, in first-seen order, and leaves out a4, which has
        // no channel; "two" asks only for UC1 again.
        QCOMPARE(host.events.filter(QStringLiteral("channels")),
                 QStringList({"send channels UC1,UC2,UC3", "channels one 200", "send channels UC1",
                              "channels two 200"}));
        // After the keyword's last row, before the next keyword.
        QCOMPARE(host.events.indexOf(QStringLiteral("send channels UC1,UC2,UC3")),
                 host.events.indexOf(QStringLiteral("row 5")) + 1);
        QVERIFY(Targets().contains(
            QStringLiteral("/youtube/v3/channels?id=UC1,UC2,UC3&key=KEY&part=snippet,statistics")));
        const ChannelsAnswer& answer = host.answers_.first();
        QVERIFY(answer.Answered());
        QCOMPARE(answer.channelIds, QStringList({"UC1", "UC2", "UC3"}));
        QCOMPARE(answer.sizes.size(), 2);
        // A known count is stored under its id, a hidden count is stored with no value, and an
        // unknown channel gets no entry.
        QCOMPARE(answer.sizes.value(QStringLiteral("UC1")), std::optional<int64_t>(15300));
        QVERIFY(answer.sizes.contains(QStringLiteral("UC2")));
        QVERIFY(!answer.sizes.value(QStringLiteral("UC2")).has_value());
        QVERIFY(!answer.sizes.contains(QStringLiteral("UC3")));
    }
}

void SearchOptionsTest::failedChannelsRequestNeverStopsTheRun_data()
{
    QTest::addColumn<TestHttpsServer::Response>("response");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");

    // A 403 with reason quotaExceeded gives a line naming the status, the quota reset time in the
    // display's zone and the API's own message.
    QTest::newRow("quota")
        << TestHttpsServer::Response::Json(
               R"({"error":{"code":403,"message":"Quota gone.","errors":[{"reason":"quotaExceeded"}]}})",
               403)
        << 403
        << "No channel sizes for \"one\": the API answered with status 403. "
           "The daily quota for this request type is used up; it resets at "
           "09:00. Quota gone.";
    // The connection closes with no response, which the run reports as status -1.
    QTest::newRow("no response") << [] {
        TestHttpsServer::Response response;
        response.closeWithoutResponse = true;
        return response;
    }() << -1 << "No channel sizes for \"one\": no response from the API";
    // A body cut before subscriberCount is treated the same as no response: status -1, same line.
    QTest::newRow("answer cut short") << [] {
        auto response =
            TestHttpsServer::Response::Json(R"({"kind":"youtube#channelListResponse","items":[)" +
                                            ChannelJson("UC1", "800") + "]}");
        response.cutBodyAt = response.body.indexOf("subscriberCount");
        return response;
    }() << -1 << "No channel sizes for \"one\": no response from the API";
    // A 200 without items fails with its status kept.
    QTest::newRow("no channel list")
        << TestHttpsServer::Response::Json(R"({"kind":"youtube#channelListResponse"})") << 200
        << "No channel sizes for \"one\": the response held no channel list";
}

void SearchOptionsTest::failedChannelsRequestNeverStopsTheRun()
{
    QFETCH(TestHttpsServer::Response, response);
    QFETCH(int, status);
    QFETCH(QString, line);
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    api.videos.insert(QStringLiteral("a1"), Video("a1", "UC1"));
    api.videos.insert(QStringLiteral("b1"), Video("b1", "UC2"));
    api.channels.insert(QStringLiteral("UC2"), ChannelJson("UC2", "99"));
    // Only the channels request for UC1, the channel of "one", is overridden; UC2 for "two" is
    // answered normally.
    api.overrides.insert(QStringLiteral("channels?UC1"), response);
    SearchOptions options;
    options.channelSizes = true;
    RecordingHost host;
    QCOMPARE(Run(api, {QStringLiteral("one"), QStringLiteral("two")}, host, options).end,
             RunEnd::Completed);
    // No question; the next keyword runs and gets its sizes.
    QVERIFY(host.events.filter(QStringLiteral("ask")).isEmpty());
    QCOMPARE(host.rows.size(), 2);
    QCOMPARE(host.answers_.size(), 2);
    const ChannelsAnswer& failed = host.answers_.first();
    QVERIFY(!failed.Answered());
    QCOMPARE(failed.status, status);
    QVERIFY(failed.sizes.isEmpty());
    QVERIFY(host.answers_.last().Answered());
    // 2024-01-15 12:00 UTC: the next reset is at 08:00 UTC the day after, 09:00 at UTC+1.
    TimeDisplay display;
    display.zone = QTimeZone("Etc/GMT-1");
    display.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    QCOMPARE(ChannelSizesProblem(failed, QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC),
                                 display, FailureReader::CommandLine),
             line);
    // For an answered request the problem text is empty whatever the time.
    QCOMPARE(ChannelSizesProblem(host.answers_.last(), QDateTime::currentDateTimeUtc(), display,
                                 FailureReader::CommandLine),
             QString());
}

void SearchOptionsTest::oddIdsGoIntoAddressesWhole()
{
    // Ids come from answers: one adding a parameter of its own, one with a blank, one with a
    // comma, one with a line feed. Each reaches the API whole, and no request carries a key but
    // ours.
    FakeApi api;
    api.searches.insert(QStringLiteral("one"),
                        SearchBodyFor({"a 1", "a&key=X", "a2", "a\\u000a3"}));
    api.videos.insert(QStringLiteral("a\n3"), Video("a\\u000a3"));
    api.videos.insert(QStringLiteral("a 1"), Video("a 1", "UC&key=STOLEN&part=x"));
    api.videos.insert(QStringLiteral("a&key=X"), Video("a&key=X", "UC b"));
    api.videos.insert(QStringLiteral("a2"), Video("a2", "UC,c"));
    api.channels.insert(QStringLiteral("UC&key=STOLEN&part=x"),
                        ChannelJson("UC&key=STOLEN&part=x", "800"));
    api.channels.insert(QStringLiteral("UC b"), ChannelJson("UC b", "900"));
    api.channels.insert(QStringLiteral("UC,c"), ChannelJson("UC,c", "1000"));

    // Both detail modes run with channel sizes, so every odd id goes through the details request
    // and every odd channel id through the channels request.
    for (const DetailsRequests details : {DetailsRequests::PerVideo, DetailsRequests::PerKeyword}) {
        SearchOptions options;
        options.details = details;
        options.channelSizes = true;
        RecordingHost host;
        QCOMPARE(Run(api, {QStringLiteral("one")}, host, options).end, RunEnd::Completed);
        QVERIFY(host.events.filter(QStringLiteral("ask")).isEmpty());
        QVERIFY(host.events.filter(QStringLiteral("message")).isEmpty());
        QCOMPARE(host.rows.size(), 4);
        QCOMPARE(host.answers_.size(), 1);
        const ChannelsAnswer& answer = host.answers_.first();
        QCOMPARE(answer.status, 200);
        // Each channel's size is read back under its whole id, the comma, blank and '&' included.
        QCOMPARE(answer.sizes.value(QStringLiteral("UC&key=STOLEN&part=x")),
                 std::optional<int64_t>(800));
        QCOMPARE(answer.sizes.value(QStringLiteral("UC b")), std::optional<int64_t>(900));
        QCOMPARE(answer.sizes.value(QStringLiteral("UC,c")), std::optional<int64_t>(1000));
        // QUrlQuery splits on unencoded '&', so finding exactly one key and one part in every
        // request shows each id's '&' and '=' reached the server percent-encoded.
        for (const TestHttpsServer::Request& request : m_server->Requests()) {
            const QUrlQuery query(QUrl::fromEncoded("https://host" + request.target));
            QCOMPARE(query.allQueryItemValues(QStringLiteral("key")), QStringList({Key}));
            QCOMPARE(query.allQueryItemValues(QStringLiteral("part")).size(), 1);
        }
    }
}

void SearchOptionsTest::resumedKeywordAsksForItsKeptRowsChannels()
{
    FakeApi api;
    api.videos.insert(QStringLiteral("a2"), Video("a2", "UC1"));
    api.channels.insert(QStringLiteral("UC9"), ChannelJson("UC9", "5"));
    api.channels.insert(QStringLiteral("UC1"), ChannelJson("UC1", "7"));
    // The resume point brings the search body of a1 and a2, with rank 1 (a1) already kept and its
    // channel recorded as UC9.
    ResumePoint resume;
    resume.searchBody = SearchBodyFor({"a1", "a2"});
    resume.storedRanks = {1};
    resume.storedChannelIds = {{1, QStringLiteral("UC9")}};
    SearchOptions options = PerKeyword();
    options.channelSizes = true;
    RecordingHost host;
    // No search goes out and a1 is not asked for again: only a2 gets details, and the channels
    // request lists the kept row's UC9 ahead of UC1, found this run.
    QCOMPARE(Run(api, {QStringLiteral("one")}, host, options, &resume).end, RunEnd::Completed);
    QCOMPARE(host.events, QStringList({"send details a2", "row 2", "send channels UC9,UC1",
                                       "channels one 200"}));
}

// Builds main from this class; the slot definitions below the moc include still count because
// every slot is declared in the class above.
QTEST_MAIN(SearchOptionsTest)
#include "tst_SearchOptions.moc"

void SearchOptionsTest::nextSearchOutBeforeTheRowsAreRead_data()
{
    QTest::addColumn<SearchOptions>("options");
    QTest::addColumn<QList<int>>("sentAtRow");
    SearchOptions channelSizes = PerKeyword();
    channelSizes.channelSizes = true;
    // one: a1, a2; two: b1. With one request per keyword the search of "two" is out when the
    // rows of "one" are read, unless the channels request still has to follow them.
    QTest::newRow("per video") << SearchOptions() << QList<int>{2, 3, 5};
    // Per keyword: search one, the a1,a2 batch and search two are all out by row 1 (3), still 3 at
    // row 2, and the b1 batch makes 4 at row 3.
    QTest::newRow("per keyword") << PerKeyword() << QList<int>{3, 3, 4};
    // With channel sizes, the channels request for "one" must follow its rows, so search two is
    // not yet out: 2, 2, then channels, search two and b1 make 5.
    QTest::newRow("channel sizes") << channelSizes << QList<int>{2, 2, 5};
}

void SearchOptionsTest::nextSearchOutBeforeTheRowsAreRead()
{
    QFETCH(SearchOptions, options);
    QFETCH(QList<int>, sentAtRow);
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1", "a2"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    for (const char* id : {"a1", "a2", "b1"})
        api.videos.insert(QString::fromLatin1(id), Video(id, "UC1"));
    api.channels.insert(QStringLiteral("UC1"), ChannelJson("UC1", "5"));

    RecordingHost host;
    host.server = m_server.get();
    // Each row waits, up to two seconds, for the expected count before recording what the server
    // has, so a request already sent is counted even when the server reads it a moment late.
    host.awaitAtRow = sentAtRow;
    QCOMPARE(Run(api, {QStringLiteral("one"), QStringLiteral("two")}, host, options).end,
             RunEnd::Completed);
    QCOMPARE(host.sentAtRow, sentAtRow);
    // The host hears of each request in the order of the run all the same.
    QCOMPARE(host.events.filter(QStringLiteral("send search")),
             QStringList({"send search one", "send search two"}));
    // Even when search two went out before row 2 was read, the host is told of it only after that
    // row.
    QVERIFY(host.events.indexOf(QStringLiteral("send search two")) >
            host.events.indexOf(QStringLiteral("row 2")));
    QCOMPARE(Targets().filter(QStringLiteral("search?")).size(), 2);
}

void SearchOptionsTest::malformedDetailsAfterTheNextSearchWentOut_data()
{
    QTest::addColumn<SearchOptions>("options");
    QTest::addColumn<QString>("malformed");
    QTest::addColumn<QStringList>("targets");
    // Per video the details of a2 fail; per keyword the a1,a2 batch fails after search two was
    // sent.
    QTest::newRow("per video") << SearchOptions() << QStringLiteral("videos?a2")
                               << QStringList({"search one", "videos a1", "videos a2"});
    QTest::newRow("per keyword") << PerKeyword() << QStringLiteral("videos?a1,a2")
                                 << QStringList({"search one", "videos a1,a2", "search two"});
}

void SearchOptionsTest::malformedDetailsAfterTheNextSearchWentOut()
{
    QFETCH(SearchOptions, options);
    QFETCH(QString, malformed);
    QFETCH(QStringList, targets);
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1", "a2"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    for (const char* id : {"a1", "a2", "b1"})
        api.videos.insert(QString::fromLatin1(id), Video(id));
    // An answer with an empty items list and no pageInfo, which the run takes as malformed.
    api.overrides.insert(malformed, TestHttpsServer::Response::Json(R"({"items":[]})"));

    RecordingHost host;
    const RunOutcome outcome =
        Run(api, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, host,
            options);
    // The same end either way: the run stops at "one", where a continuation starts again.
    QCOMPARE(outcome.end, RunEnd::Failed);
    // The run ends at "one" with running number 0 in both modes, even when the per-video a1 row
    // was already given.
    QCOMPARE(outcome.message,
             QStringLiteral("The video details response has no \"pageInfo\" value"));
    QCOMPARE(outcome.nextLine, 0);
    QCOMPARE(outcome.nextRunningNumber, 0);
    QStringList sent;
    // Each request is reduced to its last path segment and its q (search) or id (details) value.
    for (const TestHttpsServer::Request& request : m_server->Requests()) {
        const QUrl url = QUrl::fromEncoded("https://host" + request.target);
        const QUrlQuery query(url);
        sent.append(url.path().section(QLatin1Char('/'), -1) + QLatin1Char(' ') +
                    query.queryItemValue(url.path().endsWith(QLatin1String("search"))
                                             ? QStringLiteral("q")
                                             : QStringLiteral("id")));
    }
    QCOMPARE(sent, targets);
    // A search that went out before the reading failed is the next keyword's, told as such.
    if (targets.last() == QLatin1String("search two")) {
        QCOMPARE(host.startedLines, QList<qsizetype>({0, 1}));
        QCOMPARE(host.events.last(), QStringLiteral("send search two"));
    } else {
        QCOMPARE(host.startedLines, QList<qsizetype>({0}));
    }
}

void SearchOptionsTest::stopOnceTheNextSearchIsOut_data()
{
    QTest::addColumn<SearchOptions>("options");
    QTest::addColumn<int>("keywordsDone");
    // A stop asked for while "one" is read: with one request per keyword the search of "two" is
    // out by then, and "two" is finished as it would be had the stop come a moment later.
    QTest::newRow("per video") << SearchOptions() << 1;
    QTest::newRow("per keyword") << PerKeyword() << 2;
}

void SearchOptionsTest::stopOnceTheNextSearchIsOut()
{
    QFETCH(SearchOptions, options);
    QFETCH(int, keywordsDone);
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    api.searches.insert(QStringLiteral("three"), SearchBodyFor({"c1"}));
    for (const char* id : {"a1", "b1", "c1"})
        api.videos.insert(QString::fromLatin1(id), Video(id));

    RecordingHost host;
    // The stop is asked for as soon as the first row (a1 of "one") arrives.
    host.stopAtRank = 1;
    const RunOutcome outcome =
        Run(api, {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}, host,
            options);
    QCOMPARE(outcome.end, RunEnd::Stopped);
    QCOMPARE(outcome.keywordsDone, keywordsDone);
    QCOMPARE(outcome.nextLine, keywordsDone);
    QCOMPARE(host.rows.size(), keywordsDone);
    QCOMPARE(Targets().size(), 2 * keywordsDone);
}
