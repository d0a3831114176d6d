/*
 * Tests QuotaMeter, which counts a key's searches and its details requests (units) within the
 * current quota day, from a history database file and from requests reported to it through
 * CountRequest. CountsAt answers from what the meter already holds, and Refresh reads the history
 * file again. CountRequest is passed true where the history also keeps the request, and such
 * requests are not counted twice once the file is read back. Each test writes history through
 * HistoryStore, or through a SearchSession against a local HTTPS test server, and compares the
 * counts. SearchesNeeded, the number of searches a list of lines still needs, is checked last.
 */
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "core/history/HistoryStore.h"
#include "core/platform/HttpClient.h"
#include "core/quota/QuotaMeter.h"
#include "core/session/SearchSession.h"
#include "core/table/ResultsModel.h"

#include <QTemporaryDir>
#include <QtTest>

using Response = TestHttpsServer::Response;

// The day's counts from a real history file, as the window and korvelo-cli read them. Runs with
// TZ=Asia/Tokyo: the quota day still starts at midnight Pacific Time.
class QuotaMeterTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void countsFromHistory_data();
    void countsFromHistory();
    void unkeptRequestsCount_data();
    void unkeptRequestsCount();
    void missingHistoryIsNotCreated();
    void observerCountsEachRequestOnce_data();
    void observerCountsEachRequestOnce();
    void otherProgramsShowAtRefresh();
    void searchesNeeded_data();
    void searchesNeeded();

private:
    // The history file sits in the directory that init makes for each test function and data row,
    // so no test sees another's rows.
    QString FileName() const { return m_dir->filePath(QStringLiteral("history.sqlite")); }
    // Replaced in init; the old QTemporaryDir is destroyed and removes its directory with the
    // files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QString KeyA = QStringLiteral("AIzaKeyA");
const QString KeyB = QStringLiteral("AIzaKeyB");

// A request kept in the history: key, kind, status, and when it was sent, in milliseconds from
// the start of the current quota day (negative: the day before).
struct Kept
{
    QString key;
    RequestKind kind;
    int status;
    // Offset from the start of the quota day at the real current time; 0 is exactly midnight in
    // Pacific Time.
    qint64 sentFromDayStartMs;
};

// A host that keeps rows and answers Yes.
class ModelHost : public SearchHost
{
public:
    void ProcessEvents() override {}
    bool StopRequested() const override { return false; }
    // Every yes/no question is answered yes, without being shown.
    bool AskYesNo(const QString&, const FailedRequest&) override { return true; }
    void ShowMessage(const QString&) override {}
    void AppendRow(std::unique_ptr<VideoRecord> record) override
    {
        // Rows go into a real ResultsModel, so RowCount tells how many videos came back.
        model.AddResultRow(std::move(record));
    }
    void RequestFinished(RequestKind, const QString&, int, const QByteArray&, qint64) override
    {
        // Counts each finished request, whatever its status.
        ++finished;
    }

    ResultsModel model;
    int finished = 0;
};

} // namespace

// Lets QList<Kept> be a QTest data column.
Q_DECLARE_METATYPE(QList<Kept>)

void QuotaMeterTest::init()
{
    // A new directory before each test function and each data row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void QuotaMeterTest::countsFromHistory_data()
{
    QTest::addColumn<QList<Kept>>("requests");
    QTest::addColumn<qint64>("searches");
    QTest::addColumn<qint64>("units");

    // Search requests count as searches and Details requests as units.
    const auto S = RequestKind::Search;
    const auto D = RequestKind::Details;
    QTest::newRow("nothing kept") << QList<Kept>{} << qint64(0) << qint64(0);
    QTest::newRow("searches and details today") << QList<Kept>{{KeyA, S, 200, 1000},
                                                               {KeyA, D, 200, 2000},
                                                               {KeyA, D, 200, 3000},
                                                               {KeyA, S, 200, 4000}}
                                                << qint64(2) << qint64(2);
    // Status doesn't matter: a 403 search, a 400 details and a details with no response (-1) still
    // make 1 search and 2 units.
    QTest::newRow("failed requests count too")
        << QList<Kept>{{KeyA, S, 403, 1000}, {KeyA, D, 400, 2000}, {KeyA, D, -1, 3000}} << qint64(1)
        << qint64(2);
    QTest::newRow("just before midnight Pacific: the day before")
        << QList<Kept>{{KeyA, S, 200, -2000}, {KeyA, D, 200, -2000}} << qint64(0) << qint64(0);
    QTest::newRow("at midnight Pacific: today")
        << QList<Kept>{{KeyA, S, 200, 0}, {KeyA, D, 200, 0}} << qint64(1) << qint64(1);
    // 20 hours before the day's start is the day before, so only the second search counts.
    QTest::newRow("yesterday and today")
        << QList<Kept>{{KeyA, S, 200, -20 * 3600 * 1000LL}, {KeyA, S, 200, 5000}} << qint64(1)
        << qint64(0);
    // KeyB's search and details are left out of KeyA's counts, and KeyA's one details makes 1
    // unit.
    QTest::newRow("another key is counted apart")
        << QList<Kept>{{KeyB, S, 200, 1000}, {KeyB, D, 200, 1000}, {KeyA, D, 200, 1000}}
        << qint64(0) << qint64(1);
}

void QuotaMeterTest::countsFromHistory()
{
    QFETCH(QList<Kept>, requests);
    QFETCH(qint64, searches);
    QFETCH(qint64, units);

    // The real current quota day, since the store dates rows by the real clock.
    const QDateTime dayStart = QuotaDayAt(QDateTime::currentDateTimeUtc()).startUtc;
    {
        // The store lives only in this block, so it is closed before the meter opens the file.
        HistoryStore store(FileName());
        QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
        for (const QString& key : {KeyA, KeyB}) {
            // One run per key, holding only that key's rows.
            const qint64 run =
                store.BeginRun(RunSource::CommandLine, {QStringLiteral("k")}, KeyFingerprint(key));
            for (const Kept& request : requests) {
                if (request.key != key)
                    continue;
                // The history takes the time a request was sent as its end less its duration.
                const qint64 sinceSent = dayStart.addMSecs(request.sentFromDayStartMs)
                                             .msecsTo(QDateTime::currentDateTimeUtc());
                QVERIFY(sinceSent >= 0);
                // For -2000 ms the duration is the time since 2 s before the day's start, so the
                // store dates the request into the day before.
                store.RecordRequest(run, request.kind, QStringLiteral("s"), request.status,
                                    QByteArray(), sinceSent, KeyFingerprint(key));
            }
            store.FinishRun(run, RunState::Completed, QString(), 1, 0);
        }
    }

    QuotaMeter meter(FileName());
    const QuotaCounts counts = meter.CountsAt(KeyA, QDateTime::currentDateTimeUtc());
    QCOMPARE(counts.searches, searches);
    QCOMPARE(counts.units, units);
    // An empty key matches no row.
    QCOMPARE(meter.CountsAt(QString(), QDateTime::currentDateTimeUtc()).searches, qint64(0));
}

void QuotaMeterTest::unkeptRequestsCount_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::newRow("no history") << false;
    QTest::newRow("beside a history") << true;
}

void QuotaMeterTest::unkeptRequestsCount()
{
    QFETCH(bool, withHistory);
    if (withHistory) {
        HistoryStore store(FileName());
        const qint64 run =
            store.BeginRun(RunSource::Window, {QStringLiteral("k")}, KeyFingerprint(KeyA));
        store.RecordRequest(run, RequestKind::Search, QStringLiteral("k"), 200, {}, 1,
                            KeyFingerprint(KeyA));
        store.FinishRun(run, RunState::Completed, QString(), 1, 0);
    }
    // The one kept search, sent today by the real clock.
    const qint64 kept = withHistory ? 1 : 0;

    // Winter: the quota day of 15 January starts at 08:00 UTC.
    const QDateTime now(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    // An empty file name gives a meter with no history.
    QuotaMeter meter(withHistory ? FileName() : QString());
    // These calls pass false, so the meter counts them itself. 07:59:59 UTC still belongs to the
    // day before 15 January's quota day and is left out, while the 08:00 search counts.
    meter.CountRequest(KeyA, RequestKind::Search,
                       QDateTime(QDate(2024, 1, 15), QTime(7, 59, 59), Qt::UTC), false);
    meter.CountRequest(KeyA, RequestKind::Search,
                       QDateTime(QDate(2024, 1, 15), QTime(8, 0), Qt::UTC), false);
    meter.CountRequest(KeyA, RequestKind::Details,
                       QDateTime(QDate(2024, 1, 15), QTime(9, 0), Qt::UTC), false);
    // KeyB's details counts only for KeyB.
    meter.CountRequest(KeyB, RequestKind::Details,
                       QDateTime(QDate(2024, 1, 15), QTime(9, 0), Qt::UTC), false);
    // The time of a request in any zone: 17:30 in Tokyo is 08:30 UTC.
    meter.CountRequest(KeyA, RequestKind::Details, QDateTime(QDate(2024, 1, 15), QTime(17, 30)),
                       false);

    // The kept request is from today's real clock: after that day's start, so it counts there,
    // and today it counts alone.
    const QuotaCounts counts = meter.CountsAt(KeyA, now);
    QCOMPARE(counts.searches, qint64(1) + kept);
    QCOMPARE(counts.units, qint64(2));
    const QuotaCounts today = meter.CountsAt(KeyA, QDateTime::currentDateTimeUtc());
    QCOMPARE(today.searches, kept);
    QCOMPARE(meter.CountsAt(KeyB, now).units, qint64(1));
}

void QuotaMeterTest::missingHistoryIsNotCreated()
{
    // The file doesn't exist yet.
    QuotaMeter meter(FileName());
    QCOMPARE(meter.CountsAt(KeyA, QDateTime::currentDateTimeUtc()).searches, qint64(0));
    QVERIFY(!QFile::exists(FileName()));
    // Reading must create neither the file nor any file beside it.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // A missing history is not an unreadable one.
    QVERIFY(!meter.HistoryUnreadable());

    // A file that is no history: nothing counted from it, and it is said; the file stays.
    QFile file(FileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    file.close();
    // The request counted here stays in the meter even though the history can't be read.
    meter.CountRequest(KeyA, RequestKind::Search, QDateTime::currentDateTimeUtc(), false);
    QCOMPARE(meter.Refresh(KeyA, QDateTime::currentDateTimeUtc()).searches, qint64(1));
    QVERIFY(meter.HistoryUnreadable());
    // Still 14 bytes, the text written above: the meter neither rewrote nor truncated the file.
    QCOMPARE(QFileInfo(FileName()).size(), qint64(14));
}

void QuotaMeterTest::observerCountsEachRequestOnce_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::newRow("history keeps the requests") << true;
    QTest::newRow("history off: the meter counts them") << false;
}

void QuotaMeterTest::observerCountsEachRequestOnce()
{
    QFETCH(bool, withHistory);
    TestHttpsServer server;
    // Request paths as the client sends them: a search for q, and details for one id.
    const auto search = [](const QByteArray& q) {
        return "/youtube/v3/search?key=AIzaKeyA&part=snippet&q=" + q + "&maxResults=20&type=video";
    };
    const auto details = [](const QByteArray& id) {
        return "/youtube/v3/videos?id=" + id +
               "&key=AIzaKeyA&part=snippet,contentDetails,statistics,status";
    };
    // one: a1; a2, refused; a video id with a line feed, which goes out encoded (a request the
    // API answers without a video); lost, sent but without a response (a request).
    server.SetResponse(search("one"),
                       Response::Json(SearchBodyFor({"a1", "a2", "bad\\u000aid", "lost"})));
    // The second line's search is refused for quota.
    server.SetResponse(search("spent"), Response::Json(QuotaExceededBody(), 403));
    server.SetResponse(details("a1"), Response::Json(DetailsBody(VideoJson("a1"))));
    server.SetResponse(details("a2"), Response::Json(KeyInvalidBody(), 400));
    server.SetResponse(
        details("bad%0Aid"),
        Response::Json(
            R"({"kind":"youtube#videoListResponse","pageInfo":{"totalResults":0},"items":[]})"));
    Response lost;
    lost.closeWithoutResponse = true;
    server.SetResponse(details("lost"), lost);

    // The meter gets the same file name whether history is on or off.
    SessionHistory history;
    history.enabled = withHistory;
    history.fileName = FileName();
    QuotaMeter meter(FileName());
    ModelHost host;
    QList<QuotaCounts> seen;
    // The session keeps each request in the history before the meter counts it.
    SearchSession session(RunSource::Window, history, &meter, [&] {
        seen.append(meter.CountsAt(KeyA, QDateTime::currentDateTimeUtc()));
    });
    HttpClient client(server.CaFile());
    const QStringList lines = {QStringLiteral("one"), QStringLiteral("spent")};
    session.Run(lines, KeyA, client, host, server.BaseAddress());

    // Search one, details a1, a2, the encoded id and lost, search spent: the counts after each
    // request.
    QCOMPARE(host.finished, 6);
    QCOMPARE(host.model.RowCount(), 1);
    QCOMPARE(seen.size(), 6);
    // Units rise by one with each of the four details requests, failed or not. Searches rise with
    // each search, the refused one too.
    const QList<std::pair<qint64, qint64>> expected = {{1, 0}, {1, 1}, {1, 2},
                                                       {1, 3}, {1, 4}, {2, 4}};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(seen[i].searches, expected[i].first);
        QCOMPARE(seen[i].units, expected[i].second);
    }
    // With history off, no file appears at all.
    QCOMPARE(QFile::exists(FileName()), withHistory);
    // The history's request log holds the same.
    const QuotaCounts read = QuotaMeter(FileName()).Refresh(KeyA, QDateTime::currentDateTimeUtc());
    QCOMPARE(read.searches, qint64(withHistory ? 2 : 0));
    QCOMPARE(read.units, qint64(withHistory ? 4 : 0));
}

void QuotaMeterTest::otherProgramsShowAtRefresh()
{
    const auto now = [] { return QDateTime::currentDateTimeUtc(); };
    HistoryStore mine(FileName());
    const qint64 myRun =
        mine.BeginRun(RunSource::Window, {QStringLiteral("k")}, KeyFingerprint(KeyA));
    // One search kept by this program's own store, in a run still open.
    mine.RecordRequest(myRun, RequestKind::Search, QStringLiteral("k"), 200, {}, 1,
                       KeyFingerprint(KeyA));
    QuotaMeter meter(FileName());
    QCOMPARE(meter.Refresh(KeyA, now()).searches, qint64(1));

    // This program's requests, kept by its history and counted as they happen.
    for (int i = 0; i < 3; ++i) {
        mine.RecordRequest(myRun, RequestKind::Details, QStringLiteral("v"), 200, {}, 1,
                           KeyFingerprint(KeyA));
        // Passed true, so this request is not added a second time when the file is read again.
        meter.CountRequest(KeyA, RequestKind::Details, now(), true);
    }
    // Counted at once, without a Refresh.
    QCOMPARE(meter.CountsAt(KeyA, now()).units, qint64(3));

    // Another program's requests show at the next reading of the history, not before; nothing
    // is counted twice.
    {
        HistoryStore other(FileName());
        const qint64 run =
            other.BeginRun(RunSource::CommandLine, {QStringLiteral("k")}, KeyFingerprint(KeyA));
        // A refused search by another program, in a run of its own.
        other.RecordRequest(run, RequestKind::Search, QStringLiteral("k"), 403, {}, 1,
                            KeyFingerprint(KeyA));
        other.FinishRun(run, RunState::Declined, QString(), 0, 0);
    }
    // Still 1, since CountsAt doesn't read the file again.
    QCOMPARE(meter.CountsAt(KeyA, now()).searches, qint64(1));
    const QuotaCounts read = meter.Refresh(KeyA, now());
    // 2 searches now, and units stay 3: the three details are both in the file and counted in
    // memory, yet each counts once.
    QCOMPARE(read.searches, qint64(2));
    QCOMPARE(read.units, qint64(3));
    mine.RecordRequest(myRun, RequestKind::Search, QStringLiteral("k2"), 200, {}, 1,
                       KeyFingerprint(KeyA));
    meter.CountRequest(KeyA, RequestKind::Search, now(), true);
    // Counted at once again, and the next Refresh keeps 3.
    QCOMPARE(meter.CountsAt(KeyA, now()).searches, qint64(3));
    QCOMPARE(meter.Refresh(KeyA, now()).searches, qint64(3));
    mine.FinishRun(myRun, RunState::Completed, QString(), 1, 0);
}

void QuotaMeterTest::searchesNeeded_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("resumeLine"); // -1: a new run
    QTest::addColumn<bool>("searchKept");
    QTest::addColumn<int>("searches");

    // Lines a, b and c are not blank; indexes 1, 2 and 5 are empty or white space.
    const QStringList lines = {"a", "", " \t ", "b", "c", ""};
    QTest::newRow("new run: the non-blank lines") << lines << -1 << false << 3;
    QTest::newRow("no lines") << QStringList() << -1 << false << 0;
    // From b on, b and c need a search.
    QTest::newRow("resume at b, its search not kept") << lines << 3 << false << 2;
    // b's search body is kept, so only c is left.
    QTest::newRow("resume at b, its search kept") << lines << 3 << true << 1;
    // From index 1, b and c remain; the body kept for a blank line saves no search.
    QTest::newRow("resume at a blank line") << lines << 1 << true << 2;
    // Index 6 is one past the last line.
    QTest::newRow("resume after the end") << lines << 6 << false << 0;
}

void QuotaMeterTest::searchesNeeded()
{
    QFETCH(QStringList, lines);
    QFETCH(int, resumeLine);
    QFETCH(bool, searchKept);
    QFETCH(int, searches);
    ResumePoint resume;
    resume.lineIndex = resumeLine;
    if (searchKept)
        resume.searchBody = QByteArray("{}");
    // A negative line means a new run and is passed as no resume point.
    QCOMPARE(SearchesNeeded(lines, resumeLine < 0 ? nullptr : &resume), searches);
}

QTEST_GUILESS_MAIN(QuotaMeterTest)
#include "tst_QuotaMeter.moc"
