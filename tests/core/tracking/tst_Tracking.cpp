// Tracking read from hand-made histories: positions within a keyword's response, the channel of
// every row (also of runs kept before rows carried it), the comparison of two runs, a keyword's
// trend, and their files.

#include "TrackingHistory.h"

#include "core/summary/KeywordSummary.h"
#include "core/table/ResultsModel.h"

#include "core/tracking/KeywordTrend.h"
#include "core/tracking/RunComparison.h"
#include "core/tracking/TrackedRun.h"
#include "core/tracking/TrackingExports.h"
#include "core/tracking/TrendChart.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Tests the tracking layer against a history store filled with hand-made runs. Before each test,
// init creates a fresh store in a temporary directory and writes three runs a week apart, keeping
// their ids; cleanup destroys them again. The tests load runs with LoadTrackedRun, compare two of
// them with CompareRuns, follow a keyword across runs with LoadKeywordTrend and lay out its chart.
// They write CSV, HTML and SVG into in-memory buffers and check them against literal text or
// fixture files. Several tests also check that tracked scores and medians equal those of the
// keyword summary built the way the results view builds it.
const QDateTime Week1(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
// The three start times are seven days apart, so a views-per-day rate between neighbouring runs is
// taken over a week.
const QDateTime Week2(QDate(2024, 6, 8), QTime(10, 0), Qt::UTC);
const QDateTime Week3(QDate(2024, 6, 15), QTime(10, 0), Qt::UTC);

// Reads a fixture from the directory named by the build macro. A file that cannot be opened yields
// a message naming it rather than empty bytes, so the later QCOMPARE fails and shows which fixture
// was missing.
QByteArray ReadFixture(const QString& name)
{
    // The macro is pasted beside a string literal, so it must itself expand to a string literal.
    QFile file(QStringLiteral(KORVELO_TRACKING_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return "missing fixture " + name.toUtf8();
    return file.readAll();
}

// The keyword summary of a kept run, as History > Open and 'history export --summary' make it.
std::vector<KeywordSummary> SummaryOfRun(HistoryStore& store, qint64 runId)
{
    // An unknown run id gives an empty summary list.
    const std::optional<LoadedRun> loaded = store.LoadRun(runId);
    if (!loaded)
        return {};
    // Rows, their extras and channel sizes go into a model, as the results view fills one, so the
    // summary here matches what the user sees for a kept run.
    ResultsModel model;
    model.AddResultRows(loaded->rows, loaded->extras);
    model.AddChannelSizes(loaded->channelSizes);
    // The run's day from the store is passed along with the model.
    return SummarizeKeywords(model, store.FetchDay(runId));
}

// Turns a score into text, so a missing score compares equal only to another missing one and shows
// as "none" in a failure message.
QString ScoreText(const std::optional<int>& score)
{
    return score ? QString::number(*score) : QStringLiteral("none");
}

} // namespace

// Qt Test fixture: each private slot is one test, a slot ending in _data supplies rows to the slot
// of the same name, and init and cleanup run around every test so that each one starts from the
// same three runs.
class TrackingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void positionsAndChannelsOfKeptRuns();
    void comparesMovesNewDroppedAndChangedKeyword();
    void viewsPerDayOnlyADayApart_data();
    void viewsPerDayOnlyADayApart();
    void scoresAreTheSummarys();
    void figuresAlikeInEveryLocale_data();
    void figuresAlikeInEveryLocale();
    void yourBestPosition_data();
    void yourBestPosition();
    void optionsDifference_data();
    void optionsDifference();
    void comparisonFilesMatchExpected();
    void trendFollowsKeywordOverRuns();
    void depthDifference();
    void trendAxisFollowsTheDeepestPosition_data();
    void trendAxisFollowsTheDeepestPosition();
    void trendFilesAndChart();

private:
    RunComparison Compared(const QStringList& channels);

    // Owns the temporary directory that holds the history database.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Must be destroyed before m_dir, because its database file lives inside that directory.
    std::unique_ptr<HistoryStore> m_store;
    // Ids of the runs written by init, oldest first; they stay valid only until the next cleanup.
    qint64 m_older = 0;
    qint64 m_newer = 0;
    qint64 m_third = 0;
};

void TrackingTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The database file goes into the temporary directory, so every test starts from an empty
    // store.
    m_store = std::make_unique<HistoryStore>(m_dir->filePath(QStringLiteral("history.sqlite")), 0);
    QVERIFY(m_store->IsOpen());
    // false writes the older run's rows without their own channel, like runs kept before rows
    // carried it; positionsAndChannelsOfKeptRuns checks that the channel is still recovered.
    m_older = WriteHandRun(*m_store, Week1, HandOlderKeywords(), false);
    m_newer = WriteHandRun(*m_store, Week2, HandNewerKeywords());
    // Each video is given as id, channel, views and age in days, in result order. Here v2 by
    // "mine" is at position 1 and v3 by chB at 2, which are the last points of the espresso trend;
    // cold brew gives that keyword a trend with a single point.
    m_third = WriteHandRun(
        *m_store, Week3,
        {{QStringLiteral("espresso"), {{"v2", "mine", 800, 34}, {"v3", "chB", 1500, 44}}},
         {QStringLiteral("cold brew"), {{"c1", "chB", 10, 1}}}});
}

void TrackingTest::cleanup()
{
    // The store is reset first, so its file is no longer open when the temporary directory removes
    // it.
    m_store.reset();
    m_dir.reset();
}

// Compares the older and newer runs from init for the given channels. If either run fails to load
// it returns an empty comparison, so the test fails on its fields rather than crashing.
RunComparison TrackingTest::Compared(const QStringList& channels)
{
    const std::optional<TrackedRun> older = LoadTrackedRun(*m_store, m_older);
    const std::optional<TrackedRun> newer = LoadTrackedRun(*m_store, m_newer);
    if (!older || !newer)
        return {};
    // Given newest first: the one started first is still "then".
    return CompareRuns(*newer, *older, channels);
}

void TrackingTest::positionsAndChannelsOfKeptRuns()
{
    // The older run's rows carry no channel: it comes from the kept search response.
    const std::optional<TrackedRun> older = LoadTrackedRun(*m_store, m_older);
    QVERIFY(older);
    // The older run searched latte art, espresso and only old.
    QCOMPARE(older->keywords.size(), size_t(3));
    const TrackedKeyword* latte = older->Find(QStringLiteral("latte art"));
    QVERIFY(latte);
    // Places within the keyword's response, not the run-wide numbers 6 and 7.
    QCOMPARE(latte->videos.size(), size_t(2));
    QCOMPARE(latte->videos[1].videoId, QStringLiteral("x1"));
    QCOMPARE(latte->videos[1].position, 2);
    QCOMPARE(latte->videos[1].channelId, QStringLiteral("chD"));
    QCOMPARE(latte->videos[1].channelTitle, QStringLiteral("Title of chD"));

    // A keyword alone.
    const std::optional<TrackedRun> one =
        LoadTrackedRun(*m_store, m_newer, QStringLiteral("espresso"));
    QVERIFY(one);
    QCOMPARE(one->keywords.size(), size_t(1));
    // Passing a keyword keeps only that keyword. Espresso in the newer run has five videos, and
    // the fifth is x1, with the same channel chD it had under latte art in the older run.
    QCOMPARE(one->keywords[0].videos.size(), size_t(5));
    QCOMPARE(one->keywords[0].videos[4].position, 5);
    QCOMPARE(one->keywords[0].videos[4].channelId, QStringLiteral("chD"));
    QVERIFY(one->keywords[0].score.has_value());

    // A run id that is not in the store yields no run.
    QVERIFY(!LoadTrackedRun(*m_store, 999));
}

void TrackingTest::comparesMovesNewDroppedAndChangedKeyword()
{
    // Only videos of "mine" count as yours.
    const RunComparison comparison = Compared({QStringLiteral("mine")});
    QCOMPARE(comparison.olderId, m_older);
    QCOMPARE(comparison.newerId, m_newer);
    // In the newer run's order; keywords of one run only named as such.
    QCOMPARE(comparison.keywords.size(), size_t(2));
    QCOMPARE(comparison.keywords[0].keyword, QStringLiteral("latte art"));
    QCOMPARE(comparison.onlyOlder, QStringList{QStringLiteral("only old")});
    QCOMPARE(comparison.onlyNewer, QStringList{QStringLiteral("only new")});
    QCOMPARE(comparison.Notes(),
             QStringList({QStringLiteral("Searched in run %1 only: only old.").arg(m_older),
                          QStringLiteral("Searched in run %1 only: only new.").arg(m_newer)}));

    // Espresso follows latte art, matching the newer run's order.
    const KeywordComparison& espresso = comparison.keywords[1];
    struct Expected
    {
        const char* id;
        PositionChange change;
        std::optional<int> then;
        std::optional<int> now;
        std::optional<int> moved;
        std::optional<double> perDay;
        bool yours;
    };
    // Videos still present come in the newer run's order, followed by the dropped ones in the
    // older order. Moved is then minus now, so v3 going from 3 to 1 gives +2 and Up. Moved is
    // empty when either position is missing. Views per day is taken over the week between the
    // runs.
    const Expected expected[] = {
        {"v3", PositionChange::Up, 3, 1, 2, 100.0, false},
        {"v1", PositionChange::Down, 1, 2, -1, 100.0, false},
        {"v2", PositionChange::Down, 2, 3, -1, -10.0, true}, // views went down
        {"v6", PositionChange::New, {}, 4, {}, {}, false},
        {"x1", PositionChange::New, {}, 5, {}, {}, false}, // was under latte art
        {"v4", PositionChange::Dropped, 4, {}, {}, {}, false},
        {"v5", PositionChange::Dropped, 5, {}, {}, {}, true},
    };
    QCOMPARE(espresso.videos.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const VideoComparison& video = espresso.videos[i];
        QCOMPARE(video.videoId, QString::fromLatin1(expected[i].id));
        QCOMPARE(video.change, expected[i].change);
        QCOMPARE(video.positionThen, expected[i].then);
        QCOMPARE(video.positionNow, expected[i].now);
        QCOMPARE(video.Moved(), expected[i].moved);
        // Presence is compared first, so a missing rate fails cleanly instead of reading an empty
        // optional.
        QCOMPARE(video.viewsPerDay.has_value(), expected[i].perDay.has_value());
        if (expected[i].perDay)
            QCOMPARE(*video.viewsPerDay, *expected[i].perDay);
        QCOMPARE(video.yours, expected[i].yours);
    }
    // x1 left latte art.
    const KeywordComparison& latte = comparison.keywords[0];
    // The dropped entry keeps the keyword it was dropped from.
    QCOMPARE(latte.videos.size(), size_t(2));
    QCOMPARE(latte.videos[0].change, PositionChange::Same);
    QCOMPARE(latte.videos[1].videoId, QStringLiteral("x1"));
    QCOMPARE(latte.videos[1].change, PositionChange::Dropped);
    QCOMPARE(latte.videos[1].keyword, QStringLiteral("latte art"));
}

void TrackingTest::viewsPerDayOnlyADayApart_data()
{
    // Seconds between the two runs, and the expected text of the views-per-day cell. The cell is
    // empty when the runs are less than a day apart.
    QTest::addColumn<qint64>("apartSeconds");
    QTest::addColumn<QString>("cell");
    QTest::newRow("seconds") << qint64(7) << QString();
    QTest::newRow("hours") << qint64(23 * 3600 + 59 * 60) << QString();
    // 500 more views over one day gives 500. Over seven days it is 500 / 7, about 71.4, shown as
    // 71.
    QTest::newRow("a day") << qint64(86400) << QStringLiteral("500");
    QTest::newRow("a week") << qint64(7 * 86400) << QStringLiteral("71");
}

void TrackingTest::viewsPerDayOnlyADayApart()
{
    QFETCH(qint64, apartSeconds);
    QFETCH(QString, cell);
    const QDateTime then(QDate(2024, 7, 1), QTime(10, 0), Qt::UTC);
    const qint64 first =
        WriteHandRun(*m_store, then, {{QStringLiteral("moka"), {{"m1", "chA", 1000, 10}}}});
    const qint64 second = WriteHandRun(*m_store, then.addSecs(apartSeconds),
                                       {{QStringLiteral("moka"), {{"m1", "chA", 1500, 10}}}});
    const std::optional<TrackedRun> older = LoadTrackedRun(*m_store, first);
    const std::optional<TrackedRun> newer = LoadTrackedRun(*m_store, second);
    QVERIFY(older && newer);
    // Given oldest first here, while Compared gives newest first.
    const RunComparison comparison = CompareRuns(*older, *newer, {});
    QCOMPARE(comparison.keywords.size(), size_t(1));
    QCOMPARE(comparison.keywords[0].videos.size(), size_t(1));
    const VideoComparison& video = comparison.keywords[0].videos[0];
    QCOMPARE(video.viewsPerDay.has_value(), !cell.isEmpty());
    // The cell is picked from the comparison's video row by the views-per-day column index.
    QCOMPARE(ComparisonVideoCells(video)[CompareVideoViewsPerDay], cell);
}

void TrackingTest::scoresAreTheSummarys()
{
    // Channels of millions lower the score through competition's third term.
    const qint64 run = WriteHandRun(
        *m_store, Week1,
        {{QStringLiteral("moka"), {{"m1", "chA", 100000, 10}, {"m2", "chB", 50000, 20}}}}, true,
        {{QStringLiteral("chA"), 5000000}, {QStringLiteral("chB"), 2000000}});
    const std::vector<KeywordSummary> summaries = SummaryOfRun(*m_store, run);
    QCOMPARE(summaries.size(), size_t(1));
    const KeywordSummary& summary = summaries.front();
    QCOMPARE(summary.medianSubscribers, std::optional<double>(3500000));
    QCOMPARE(summary.Score(), std::optional<int>(72));
    // A copy without subscriber sizes scores 82 instead of 72, so the sizes take ten points off
    // this keyword.
    KeywordSummary withoutSizes = summary;
    withoutSizes.medianSubscribers.reset();
    QCOMPARE(withoutSizes.Score(), std::optional<int>(82));

    const std::optional<TrackedRun> tracked = LoadTrackedRun(*m_store, run);
    QVERIFY(tracked);
    // The tracked run, a comparison and the trend must each show the summary's score. They are
    // compared as text, so a missing score on either side prints as "none".
    QCOMPARE(ScoreText(tracked->Find(QStringLiteral("moka"))->score), ScoreText(summary.Score()));
    // A run compared with itself, only to read its scoreNow.
    const RunComparison comparison = CompareRuns(*tracked, *tracked, {});
    QCOMPARE(ScoreText(comparison.keywords.front().scoreNow), ScoreText(summary.Score()));
    const std::optional<KeywordTrend> trend =
        LoadKeywordTrend(*m_store, QStringLiteral("moka"), {});
    QVERIFY(trend);
    QCOMPARE(trend->points.size(), size_t(1));
    QCOMPARE(ScoreText(trend->points.front().score), ScoreText(summary.Score()));
}

void TrackingTest::figuresAlikeInEveryLocale_data()
{
    // true writes rows with their extras; false writes them as older runs did, without extras.
    QTest::addColumn<bool>("withExtras");
    QTest::newRow("rows with their moment") << true;
    QTest::newRow("rows kept before it") << false; // the kept search response has it
}

void TrackingTest::figuresAlikeInEveryLocale()
{
    QFETCH(bool, withExtras);
    // The default locale is kept here so it can be restored after each switch.
    const QLocale previous;
    // Written where the short date is day/month/year; days of 12 or less read in either order.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const qint64 run = WriteHandRun(
        *m_store, Week1,
        {{QStringLiteral("moka"),
          {{"m1", "chA", 4000, 21}, {"m2", "chB", 9000, 52}, {"m3", "chC", 12000, 120}}}},
        withExtras);
    // Collects every figure shown for the run as text. The summary cells and undated count go on
    // one line, and the tracked median views per day and score on another.
    const auto figures = [&] {
        QStringList shown;
        for (const KeywordSummary& summary : SummaryOfRun(*m_store, run))
            shown.append(SummaryCells(summary).join(u',') + QStringLiteral(" undated ") +
                         QString::number(summary.undatedVideos));
        const std::optional<TrackedRun> tracked = LoadTrackedRun(*m_store, run);
        if (tracked) {
            for (const TrackedKeyword& keyword : tracked->keywords)
                shown.append(QStringLiteral("tracked %1 %2")
                                 .arg(keyword.medianViewsPerDay.value_or(-1))
                                 .arg(ScoreText(keyword.score)));
        }
        return shown;
    };
    // Views per day 4000 / 21, 9000 / 52, 12000 / 120.
    const QStringList written = figures();
    // One keyword gives one summary line and one tracked line.
    QCOMPARE(written.size(), 2);
    // 173 is the median of about 190, 173 and 100 views per day, and 9000 and 52 are the median
    // views and age.
    QVERIFY2(written[0].startsWith(QStringLiteral("moka,3,5000,9000,173,52,0,0,0,")),
             qPrintable(written[0]));
    // Each locale reads the same stored run and must produce the same text as under en_GB.
    for (const char* name : {"C", "en_US", "de_DE", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QStringList read = figures();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // otherwise leave the locale changed for the tests that follow.
        QLocale::setDefault(previous);
        QCOMPARE(read, written);
    }
    QLocale::setDefault(previous);
}

void TrackingTest::yourBestPosition_data()
{
    // Your channels, the keyword, and your best position in the older and newer runs; empty means
    // none of your videos was found.
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<std::optional<int>>("then");
    QTest::addColumn<std::optional<int>>("now");
    // "mine" at 2 and 5 then: the best counts.
    QTest::newRow("present twice")
        << QStringList{"mine"} << "espresso" << std::optional<int>(2) << std::optional<int>(3);
    QTest::newRow("absent") << QStringList{"mine"} << "latte art" << std::optional<int>()
                            << std::optional<int>();
    QTest::newRow("none given") << QStringList{} << "espresso" << std::optional<int>()
                                << std::optional<int>();
    // chB's v3 is at 1 in the newer run, and "mine" at 2 is the best in the older one.
    QTest::newRow("two channels") << QStringList{"chB", "mine"} << "espresso"
                                  << std::optional<int>(2) << std::optional<int>(1);
}

void TrackingTest::yourBestPosition()
{
    QFETCH(QStringList, channels);
    QFETCH(QString, keyword);
    QFETCH(std::optional<int>, then);
    QFETCH(std::optional<int>, now);
    const RunComparison comparison = Compared(channels);
    // Finds the row's keyword. A keyword missing from the comparison reaches QFAIL.
    for (const KeywordComparison& compared : comparison.keywords) {
        if (compared.keyword != keyword)
            continue;
        QCOMPARE(compared.yourBestThen, then);
        QCOMPARE(compared.yourBestNow, now);
        return;
    }
    QFAIL("keyword not compared");
}

void TrackingTest::optionsDifference_data()
{
    // An empty region or language means "any" in the note text.
    QTest::addColumn<QString>("olderRegion");
    QTest::addColumn<QString>("olderLanguage");
    QTest::addColumn<QString>("newerRegion");
    QTest::addColumn<QString>("newerLanguage");
    QTest::addColumn<QString>("note");
    QTest::newRow("same defaults") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("same") << "US"
                          << "en"
                          << "US"
                          << "en"
                          << "";
    QTest::newRow("region") << "US"
                            << ""
                            << "DE"
                            << ""
                            << "The runs were searched with different options: run 1 with region "
                               "US and any language, run 2 with region DE and any language.";
    QTest::newRow("language from any")
        << ""
        << ""
        << ""
        << "zh-Hans"
        << "The runs were searched with different options: run 1 with any region and any "
           "language, run 2 with any region and language zh-Hans.";
}

void TrackingTest::optionsDifference()
{
    QFETCH(QString, olderRegion);
    QFETCH(QString, olderLanguage);
    QFETCH(QString, newerRegion);
    QFETCH(QString, newerLanguage);
    QFETCH(QString, note);
    SearchOptions older;
    older.region = olderRegion;
    older.language = olderLanguage;
    SearchOptions newer;
    newer.region = newerRegion;
    newer.language = newerLanguage;
    // Details and channel sizes change no positions: not worth a note.
    newer.details = DetailsRequests::PerKeyword;
    // The note names the runs by the ids it is given, here 1 and 2.
    QCOMPARE(OptionsDifferenceNote(1, older, 2, newer), note);

    // The comparison says so first.
    std::optional<TrackedRun> first = LoadTrackedRun(*m_store, m_older);
    std::optional<TrackedRun> second = LoadTrackedRun(*m_store, m_newer);
    QVERIFY(first && second);
    // The ids and options are overwritten so that the comparison's note reads exactly like the
    // expected text.
    first->run.id = 1;
    first->run.options = older;
    second->run.id = 2;
    second->run.options = newer;
    const QStringList notes = CompareRuns(*first, *second, {}).Notes();
    // The two notes about keywords searched in one run only are always present; an options note,
    // when there is one, comes first.
    QCOMPARE(notes.size(), note.isEmpty() ? 2 : 3);
    if (!note.isEmpty())
        QCOMPARE(notes.first(), note);
}

void TrackingTest::comparisonFilesMatchExpected()
{
    const RunComparison comparison = Compared({QStringLiteral("mine")});
    QBuffer csv;
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // The comma is the field separator.
    ComparisonCsv(comparison, csv, QStringLiteral(","));
    QBuffer html;
    QVERIFY(html.open(QIODevice::WriteOnly));
    ComparisonHtml(comparison, html);
    // With this variable set, the current output is written over the fixture files first, so the
    // comparisons below read back what was just written.
    if (qEnvironmentVariableIsSet("KORVELO_WRITE_FIXTURES")) {
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("compare.csv"), csv.data()},
                                          std::pair{QStringLiteral("compare.html"), html.data()}}) {
            QFile file(QStringLiteral(KORVELO_TRACKING_DATA "/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
    QCOMPARE(csv.data(), ReadFixture(QStringLiteral("compare.csv")));
    QCOMPARE(html.data(), ReadFixture(QStringLiteral("compare.html")));
}

void TrackingTest::trendFollowsKeywordOverRuns()
{
    // "nobody" has no video in any run.
    const QStringList channels{"mine", "chB", "nobody"};
    const std::optional<KeywordTrend> trend =
        LoadKeywordTrend(*m_store, QStringLiteral("espresso"), channels);
    QVERIFY(trend);
    QCOMPARE(trend->points.size(), size_t(3));
    QCOMPARE(trend->points[0].runId, m_older);
    QCOMPARE(trend->points[2].runId, m_third);
    // Channel titles come from the stored runs. An id with no title is shown as given.
    QCOMPARE(trend->channelNames, QStringList({"Title of mine", "Title of chB", "nobody"}));
    // Best positions per run, oldest first. For example, "mine" is at 2, then 3, then 1.
    const std::vector<std::optional<int>> mine{2, 3, 1};
    const std::vector<std::optional<int>> chB{3, 1, 2};
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(trend->points[i].bestPositions[0], mine[i]);
        QCOMPARE(trend->points[i].bestPositions[1], chB[i]);
        QCOMPARE(trend->points[i].bestPositions[2], std::optional<int>());
        QVERIFY(trend->points[i].score.has_value());
    }
    // Only the runs that searched it; the text exactly.
    QCOMPARE(LoadKeywordTrend(*m_store, QStringLiteral("cold brew"), {})->points.size(), size_t(1));
    // Keyword matching is case-sensitive, so "Espresso" has no points.
    QCOMPARE(LoadKeywordTrend(*m_store, QStringLiteral("Espresso"), {})->points.size(), size_t(0));
}

void TrackingTest::depthDifference()
{
    SearchOptions older;
    SearchOptions newer;
    // The default of 20 results differs from 100, so the note spells out every option of both
    // runs.
    newer.results = 100;
    QCOMPARE(OptionsDifferenceNote(3, older, 5, newer),
             QStringLiteral("The runs were searched with different options: run 3 with any "
                            "region, any language, 20 results, any upload time, any length and "
                            "order by relevance, run 5 with any region, any language, 100 results, "
                            "any upload time, any length and order by relevance."));
    older.region = QStringLiteral("FR");
    newer = older;
    // A full timestamp is shown as date, time and UTC, while a date alone is shown as written.
    newer.uploadedAfter = QStringLiteral("2024-03-01T10:20:30Z");
    newer.uploadedBefore = QStringLiteral("2024-04-01");
    newer.length = VideoLength::Long;
    newer.order = ResultOrder::Views;
    QCOMPARE(OptionsDifferenceNote(3, older, 5, newer),
             QStringLiteral("The runs were searched with different options: run 3 with region FR, "
                            "any language, 20 results, any upload time, any length and order by "
                            "relevance, run 5 with region FR, any language, 20 results, uploaded "
                            "after 2024-03-01 10:20:30 UTC, uploaded before 2024-04-01, length "
                            "long and order by views."));
    // Identical options give an empty note.
    QCOMPARE(OptionsDifferenceNote(3, newer, 5, newer), QString());
}

void TrackingTest::trendAxisFollowsTheDeepestPosition_data()
{
    QTest::addColumn<QList<int>>("positions"); // 0: not among the results
    // Expected tick labels of the position axis, top to bottom.
    QTest::addColumn<QStringList>("levels");

    // For these rows, positions up to 20 keep steps of 5 up to 20, 21 adds 25, 37 switches to
    // steps of 10 up to 40, and 480 to steps of 100 up to 500.
    QTest::newRow("first page") << QList<int>{3, 0, 20}
                                << QStringList({"1", "5", "10", "15", "20"});
    QTest::newRow("none") << QList<int>{0} << QStringList({"1", "5", "10", "15", "20"});
    QTest::newRow("37") << QList<int>{2, 37} << QStringList({"1", "10", "20", "30", "40"});
    QTest::newRow("21") << QList<int>{21} << QStringList({"1", "5", "10", "15", "20", "25"});
    QTest::newRow("480") << QList<int>{480, 12}
                         << QStringList({"1", "100", "200", "300", "400", "500"});
}

void TrackingTest::trendAxisFollowsTheDeepestPosition()
{
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, levels);
    KeywordTrend trend;
    trend.keyword = QStringLiteral("espresso");
    // One channel whose name is its id.
    trend.channels = {QStringLiteral("mine")};
    trend.channelNames = trend.channels;
    QDateTime started(QDate(2024, 6, 1), QTime(10, 0), QTimeZone::utc());
    // Each position becomes a point a week after the previous one, and 0 becomes an empty
    // position.
    for (int position : positions) {
        TrendPoint& point = trend.points.emplace_back();
        point.startedUtc = started;
        started = started.addDays(7);
        point.bestPositions.push_back(position > 0 ? std::optional<int>(position) : std::nullopt);
    }
    const TrendChartGeometry chart = LayoutTrendChart(trend, DefaultTrendChartSize);
    QStringList labels;
    for (const ChartText& label : chart.positions.tickLabels)
        labels.append(label.text);
    QCOMPARE(labels, levels);
    // The deepest marker sits on the lowest level, inside the plot.
    const QRectF& plot = chart.positions.plot;
    for (const QPointF& marker : chart.positions.lines[0].markers)
        QVERIFY(marker.y() >= plot.top() && marker.y() <= plot.bottom());
}

void TrackingTest::trendFilesAndChart()
{
    const std::optional<KeywordTrend> trend =
        LoadKeywordTrend(*m_store, QStringLiteral("espresso"), {"mine", "chB", "nobody"});
    QVERIFY(trend);
    QBuffer csv;
    QVERIFY(csv.open(QIODevice::WriteOnly));
    TrendCsv(*trend, csv, QStringLiteral(","));
    // The CSV starts with a UTF-8 byte order mark, quotes every field and ends lines with CRLF.
    // The runs are numbered 1 to 3 because the store is fresh, and the "nobody" column is empty.
    QCOMPARE(csv.data(),
             QByteArray("\xEF\xBB\xBF"
                        "\"Run\",\"Date\",\"Results\",\"Median views per day\",\"Score\","
                        "\"Position: Title of mine\",\"Position: Title of chB\",\"Position: "
                        "nobody\"\r\n"
                        "\"1\",\"2024-06-01 10:00\",\"5000\",\"10\",\"23\",\"2\",\"3\",\"\"\r\n"
                        "\"2\",\"2024-06-08 10:00\",\"5000\",\"27\",\"31\",\"3\",\"1\",\"\"\r\n"
                        "\"3\",\"2024-06-15 10:00\",\"5000\",\"29\",\"32\",\"1\",\"2\",\"\"\r\n"));

    // The SVG is well-formed XML with one line per channel, each broken where it is absent.
    const TrendChartGeometry chart = LayoutTrendChart(*trend, DefaultTrendChartSize);
    QBuffer svg;
    QVERIFY(svg.open(QIODevice::WriteOnly));
    TrendSvg(chart, svg);
    QXmlStreamReader reader(svg.data());
    int channelGroups = 0;
    int paths = 0;
    int viewsGroups = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString className = reader.attributes().value(QStringLiteral("class")).toString();
        channelGroups += className == QLatin1String("channel");
        viewsGroups += className == QLatin1String("views");
        paths += reader.name() == QLatin1String("path");
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(channelGroups, 3);
    QCOMPARE(viewsGroups, 1);
    // Counts taken from the run data: three channel groups, one views group and four path
    // elements.
    QCOMPARE(paths, 4);
    // "nobody" is never found, so its line has no markers.
    QCOMPARE(chart.positions.lines[2].markers.size(), size_t(0));
    // Position 1 at the top.
    QVERIFY(chart.positions.lines[0].markers[2].y() < chart.positions.lines[0].markers[0].y());

    QBuffer html;
    QVERIFY(html.open(QIODevice::WriteOnly));
    TrendHtml(*trend, chart, html);
    // The page heading carries the keyword.
    QVERIFY(html.data().contains("<h1>Korvelo Keyword Trend: espresso</h1>"));
    // The HTML is written with CRLF line ends, so the embedded SVG is matched after its newlines
    // are turned into CRLF.
    QVERIFY(html.data().contains(
        TrendSvgElement(chart).replace(u'\n', QStringLiteral("\r\n")).toUtf8()));
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TrackingTest)
#include "tst_Tracking.moc"
