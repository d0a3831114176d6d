/*
 * Checks SummarizeKeywords, which groups result rows by their exact keyword text in order of first
 * appearance and reduces each group to its shown cells: counts, medians, percentages, engagement,
 * score and channel figures. Rows come from text through CellRows, from a ResultsModel with extras
 * and channel sizes, and from project dates under several locales. The default locale is en_US for
 * the whole run and is set back after every change, because upload dates are read through it.
 * UploadDateReading, RoundHalfAway and the undated-video note are also checked on their own, and
 * grids of figures check that the score moves the right way and stays between 0 and 100.
 */
#include "SummaryTestSupport.h"

#include "core/summary/KeywordSummary.h"
#include "core/summary/UploadDates.h"
#include "core/table/ResultsModel.h"

#include <QLocale>
#include <QTest>

#include <memory>

class KeywordSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void figures_data();
    void figures();
    void fromTheModel();
    void channelFigures_data();
    void channelFigures();
    void channelSizesArriveLater();
    void datesFollowTheLocale();
    void projectDatesAlikeInEveryLocale_data();
    void projectDatesAlikeInEveryLocale();
    void undatedVideosAreCounted();
    void uploadDateReading_data();
    void uploadDateReading();
    void noAsOfDayNoAges();
    void roundingHalves_data();
    void roundingHalves();
    void moreViewsPerDayNeverLowerTheScore();
    void moreCompetitionNeverRaisesTheScore();
    void rowsWithMoreViewsNeverLowerTheScore();
    void scoreStaysWithinRange();

private:
    // The locale in effect before the run, set back in cleanupTestCase.
    QLocale m_previous;
};

// Every case counts ages to this day: "1/21/24" is 10 days before it, "1/1/24" 30, "12/2/23" 60.
static const QDate AsOf(2024, 1, 31);

void KeywordSummaryTest::initTestCase()
{
    m_previous = QLocale();
    // en_US makes texts such as "1/21/24" read as month/day, which the worked figures assume.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void KeywordSummaryTest::cleanupTestCase()
{
    QLocale::setDefault(m_previous);
}

static QStringList ShownRows(const std::vector<KeywordSummary>& summaries)
{
    // One comma-joined line per summary. An empty cell shows as nothing between commas, so a
    // summary without channel figures ends in ",,,".
    QStringList shown;
    for (const KeywordSummary& summary : summaries)
        shown.append(SummaryCells(summary).join(u','));
    return shown;
}

void KeywordSummaryTest::figures_data()
{
    QTest::addColumn<QStringList>("rows");
    // Keyword, Videos, Results, Median views, Median views per day, Median age, In title,
    // In description, Engagement, Score, Median subscribers, Small channels, Short videos.
    QTest::addColumn<QStringList>("expected");

    // Views per day 10, 10, 50; engagement 100, 20, 0. D = log10(11) / 4; C = 0.5 x 2/3 +
    // 0.5 x log10(1001) / 7; score 18.9.
    QTest::newRow("odd count") << QStringList{"a|100|10|0|Y|N|1/21/24|1000",
                                              "a|300|5|1|N|Y|1/1/24|5", "a|50||0|Y|Y|1/30/24|7"}
                               << QStringList{"a,3,1000,100,10,10,67,67,20,19,,,"};
    // Views (20 + 31) / 2 = 25.5; per day (2 + 3.1) / 2 = 2.55; engagement 96.8, 100, 100, 100;
    // score 100 x log10(3.55) / 4 x (1 - 0.5 x 0.125) = 12.9.
    QTest::newRow("even count") << QStringList{"b|10|1|0|Y|N|1/21/24|0", "b|20|2|0|N|N|1/21/24|0",
                                               "b|31|3|0|N|N|1/21/24|0", "b|40|4|0|N|N|1/21/24|0"}
                                << QStringList{"b,4,0,26,3,10,25,0,100,13,,,"};
    // Views 0 ("12x"), 70 (leading blanks read), 30, 0 (below zero); per day only from the two
    // readable dates (0 / 10 each); engagement from the rows with views: 100 and 0 ("3x").
    QTest::newRow("unreadable views and dates")
        << QStringList{"c|12x|7|0|N|N|1/21/24|", "c|   70|7|0|N|N|nope|5",
                       "c|30|3x|0|N|N|2024-01-21|5", "c|-5|1|1|N|N|1/21/24|5"}
        << QStringList{"c,4,0,15,0,10,0,0,50,0,,,"};
    // Both rows have 0 views and no date reads. Views per day, age, engagement and score are all
    // left empty, while In title (2 of 2) is 100 and In description (1 of 2) is 50.
    QTest::newRow("no date reads and no views: empty cells")
        << QStringList{"d|0|5|5|Y|Y|someday|100", "d|0|||Y|N||100"}
        << QStringList{"d,2,100,0,,,100,50,,,,,"};
    // 1234 / 60 = 20.57 a day; (12 + 3) x 1000 / 1234 = 12.2; score 22.6.
    QTest::newRow("keyword with one row") << QStringList{"e|1234|12|3|Y|Y|12/2/23|99"}
                                          << QStringList{"e,1,99,1234,21,60,100,100,12,23,,,"};
    // The first row's Results counts; a keyword's rows need not be next to each other.
    QTest::newRow("keywords in an unsorted order")
        << QStringList{"z|10|0|0|N|N|1/21/24|300", "a|10|0|0|N|N|1/21/24|200",
                       "z|30|0|0|N|N|1/21/24|999", "m|10|0|0|N|N|1/21/24|100",
                       "a|20|0|0|N|N|1/21/24|200"}
        << QStringList{"z,2,300,20,2,10,0,0,0,11,,,", "a,2,200,15,2,10,0,0,0,9,,,",
                       "m,1,100,10,1,10,0,0,0,7,,,"};
    // t has three identical rows and u one. At 5 views in 10 days, 0.5 a day shows as 1. D =
    // log10(1.5) / 4 = 0.044 and C = 0.5 + 0.5 × log10(11) / 7 = 0.574, so the score is 100 ×
    // 0.044 × 0.713 = 3.1, shown as 3.
    QTest::newRow("ties") << QStringList{"t|5|0|0|Y|N|1/21/24|10", "t|5|0|0|Y|N|1/21/24|10",
                                         "u|5|0|0|Y|N|1/21/24|10", "t|5|0|0|Y|N|1/21/24|10"}
                          << QStringList{"t,3,10,5,1,10,100,0,0,3,,,",
                                         "u,1,10,5,1,10,100,0,0,3,,,"};
    // Case and a trailing blank each make a separate keyword.
    QTest::newRow("keywords told apart by their exact text")
        << QStringList{"Cat|1|0|0|N|N|1/21/24|1", "cat|2|0|0|N|N|1/21/24|2",
                       "cat |3|0|0|N|N|1/21/24|3"}
        << QStringList{"Cat,1,1,1,0,10,0,0,0,1,,,", "cat,1,2,2,0,10,0,0,0,2,,,",
                       "cat ,1,3,3,0,10,0,0,0,3,,,"};
    // 20,000 a day gives D = 1; In title 50 % and no results give C = 0.25: 87.5 rounds to 88.
    QTest::newRow("score half rounds away from zero")
        << QStringList{"h|200000|0|0|Y|N|1/21/24|0", "h|200000|0|0|N|N|1/21/24|0"}
        << QStringList{"h,2,0,200000,20000,10,50,0,0,88,,,"};
    // One of eight in the title: 12.5 %; 25 views in 10 days: 2.5 a day; 1 like on 2,000 views:
    // 0.5 per 1,000. All round up.
    QTest::newRow("shown halves round away from zero")
        << QStringList{"s|25|0|0|Y|N|1/21/24|0",  "s|25|0|0|N|N|1/21/24|0",
                       "s|25|0|0|N|N|1/21/24|0",  "s|25|0|0|N|N|1/21/24|0",
                       "s|25|0|0|N|N|1/21/24|0",  "s|25|0|0|N|N|1/21/24|0",
                       "s|25|0|0|N|N|1/21/24|0",  "s|25|0|0|N|N|1/21/24|0",
                       "g|2000|1|0|N|N|1/21/24|0"}
        << QStringList{"s,8,0,25,3,10,13,0,0,13,,,", "g,1,0,2000,200,10,0,0,1,58,,,"};
    // 99 a day gives D = 0.5 exactly.
    QTest::newRow("Results 0 and above 10 million")
        << QStringList{"r|99|0|0|N|N|1/30/24|0", "y|99|0|0|Y|N|1/30/24|0",
                       "big|20000|0|0|N|N|1/30/24|20000000", "edge|20000|0|0|N|N|1/30/24|9999999"}
        << QStringList{"r,1,0,99,99,1,0,0,0,50,,,", "y,1,0,99,99,1,100,0,0,38,,,",
                       "big,1,20000000,20000,20000,1,0,0,0,75,,,",
                       "edge,1,9999999,20000,20000,1,0,0,0,75,,,"};
    // Both rows count as 1 day old, one dated after the as-of day and one on it: 10 and 30 a day,
    // median 20. D = log10(21) / 4 = 0.33 and C = 0, so the score is 33.
    QTest::newRow("uploaded today or later counts one day")
        << QStringList{"f|10|0|0|N|N|2/5/24|0", "f|30|0|0|N|N|1/31/24|0"}
        << QStringList{"f,2,0,20,20,1,0,0,0,33,,,"};
    // Counts past 32 bits read whole; a number past 64 bits does not read.
    QTest::newRow("64-bit counts")
        << QStringList{"v|5000000000|0|0|N|N|1/21/24|0", "v|99999999999999999999|0|0|N|N|1/21/24|0",
                       "v|9223372036854775807|0|0|N|N|1/21/24|0"}
        << QStringList{"v,3,0,5000000000,500000000,10,0,0,0,100,,,"};
    // The number sort's reading: hexadecimal after "$" or "0x" reads too.
    QTest::newRow("numbers read as the sort reads them")
        << QStringList{"x|$FF|0|0|N|N|1/21/24|0x10", "x|0x1F4|0|0|N|N|1/21/24|0"}
        << QStringList{"x,2,16,378,38,10,0,0,0,38,,,"};
    // No rows give no summaries, not an empty one.
    QTest::newRow("no rows") << QStringList{} << QStringList{};
}

void KeywordSummaryTest::figures()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    // Every row is dated against the fixed AsOf, so the ages do not depend on the day the test
    // runs.
    QCOMPARE(ShownRows(SummarizeKeywords(CellRows(rows), AsOf)), expected);
}

void KeywordSummaryTest::fromTheModel()
{
    ResultsModel model;
    const auto add = [&](const QString& keyword, int views, const QString& uploaded,
                         const QString& title) {
        auto record = std::make_unique<VideoRecord>();
        // Ranks follow insertion order; the keyword's rows need not be next to each other.
        record->rank = model.RowCount() + 1;
        record->keyword = keyword;
        record->title = title;
        record->viewCount = views;
        record->uploaded = uploaded;
        record->likeCount = QStringLiteral("3");
        record->commentCount = 2;
        record->totalResults = 5000;
        model.AddResultRow(std::move(record));
    };
    add("piano", 100, "1/21/24", "Piano lesson");
    add("guitar", 40, "1/1/24", "Strings");
    add("piano", 300, "1/1/24", "Grand");
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(model, AsOf);
    // piano: 100 views in 10 days and 300 in 30 are both 10 a day, the median age is (10 + 30) / 2
    // = 20, and one of its two titles counts for In title. Engagement is 5 (likes plus comments)
    // per 1,000 views: 50 and 16.7, median 33. guitar: 5000 / 40 = 125.
    QCOMPARE(ShownRows(summaries), QStringList({"piano,2,5000,200,10,20,50,0,33,19,,,",
                                                "guitar,1,5000,40,1,30,0,0,125,8,,,"}));
    // firstRow is the model index of the keyword's first row: guitar's row 1 sits between piano's
    // rows 0 and 2.
    QCOMPARE(summaries[0].firstRow, 0);
    QCOMPARE(summaries[1].firstRow, 1);
    // Unrounded values feed the score.
    QCOMPARE(summaries[0].medianViewsPerDay.value(), 10.0);
    // Kept unrounded: 40 / 30 rather than the shown 1.
    QCOMPARE(summaries[1].medianViewsPerDay.value(), 40.0 / 30.0);
    QCOMPARE(summaries[0].engagement.value(), (5000.0 / 300.0 + 50.0) / 2.0);
}

void KeywordSummaryTest::channelFigures_data()
{
    // Rows as "keyword|channel id|seconds" (empty: none), each with 1,000 views uploaded
    // "1/21/24", Results 999 and the keyword not in its title: D = log10(101) / 4 = 0.501080
    // and the Results term min(1, log10(1000) / 7) = 3/7 for every keyword.
    QTest::addColumn<QStringList>("rows");
    // The channels' subscriber counts as "id=count", "id=hidden" for a hidden one.
    QTest::addColumn<QStringList>("sizes");
    // Keyword, Videos, Results, Median views, Median views per day, Median age, In title,
    // In description, Engagement, Score, Median subscribers, Small channels, Short videos.
    QTest::addColumn<QStringList>("expected");
    // Each keyword's expected competition, checked to within 1e-6 after the cells.
    QTest::addColumn<QList<double>>("competition");

    // Known counts: A 5,000 and D 1,000,000 (B hidden, C not in the answer, one row without a
    // channel): median 502,500, small 1 of 2. Lengths known: 60, 200, 180, 181 (0 is no length,
    // as the API gives a live broadcast): short 60 and 180, 2 of 4.
    // C = (0 + 3/7 + log10(502501) / 7) / 3 = (0.428571 + 0.814449) / 3 = 0.414340;
    // score 100 x 0.501080 x (1 - 0.207170) = 39.7.
    QTest::newRow("hidden counts and unknown channels")
        << QStringList{"k|A|60", "k|B|200", "k|C|", "k|D|180", "k||181", "k||0"}
        << QStringList{"A=5000", "B=hidden", "D=1000000"}
        << QStringList{"k,6,999,1000,100,10,0,0,0,40,502500,50,50"} << QList<double>{0.414340};
    // A has two videos of p and one of q: each video counts. 10,000 is not small.
    // p: 5,000, 5,000, 10,000: median 5,000, small 2 of 3 = 66.7;
    //    C = (3/7 + log10(5001) / 7) / 3 = (0.428571 + 0.528443) / 3 = 0.319003; score 42.1.
    // q: 5,000, 10,001: median 7,500.5 shows 7501, small 1 of 2;
    //    C = (0.428571 + log10(7501.5) / 7) / 3 = (0.428571 + 0.553593) / 3 = 0.327388; 41.9.
    QTest::newRow("a channel in two keywords")
        << QStringList{"p|A|", "q|A|", "p|A|", "p|E|", "q|F|"}
        << QStringList{"A=5000", "E=10000", "F=10001"}
        << QStringList{"p,3,999,1000,100,10,0,0,0,42,5000,67,",
                       "q,2,999,1000,100,10,0,0,0,42,7501,50,"}
        << QList<double>{0.319003, 0.327388};
    // No count known: today's two-term C = 0.5 x 3/7 = 0.214286; score 100 x 0.501080 x
    // (1 - 0.107143) = 44.7. A count of 0 is known: C = (3/7 + 0) / 3 = 0.142857; score 46.5.
    QTest::newRow("no durations, hidden and zero counts")
        << QStringList{"h|B|", "h|C|", "z|Z|"} << QStringList{"B=hidden", "Z=0"}
        << QStringList{"h,2,999,1000,100,10,0,0,0,45,,,", "z,1,999,1000,100,10,0,0,0,47,0,100,"}
        << QList<double>{0.214286, 0.142857};
    // Exactly 180 seconds is short, 181 is not; 1 of 8 is 12.5, shown 13.
    QTest::newRow("exactly three minutes")
        << QStringList{"s||180", "s||181", "s||181", "s||181",
                       "s||181", "s||181", "s||181", "s||181"}
        << QStringList{} << QStringList{"s,8,999,1000,100,10,0,0,0,45,,,13"}
        << QList<double>{0.214286};
}

void KeywordSummaryTest::channelFigures()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, sizes);
    QFETCH(QStringList, expected);
    QFETCH(QList<double>, competition);
    ResultsModel model;
    for (const QString& row : rows) {
        const QStringList fields = row.split(u'|');
        auto record = std::make_unique<VideoRecord>();
        record->rank = model.RowCount() + 1;
        record->keyword = fields[0];
        record->title = QStringLiteral("video");
        record->viewCount = 1000;
        record->uploaded = QStringLiteral("1/21/24");
        record->totalResults = 999;
        RowExtras extras;
        extras.channelId = fields[1];
        // An empty seconds field leaves durationSeconds unset, while "0" sets it to 0.
        if (!fields[2].isEmpty())
            extras.durationSeconds = fields[2].toLongLong();
        model.AddResultRow(std::move(record), extras);
    }
    ChannelSizes known;
    for (const QString& size : sizes) {
        const QStringList parts = size.split(u'=');
        // "hidden" becomes nullopt, which counts as no known size rather than as 0.
        known.insert(parts[0], parts[1] == u"hidden"
                                   ? std::nullopt
                                   : std::optional<int64_t>(parts[1].toLongLong()));
    }
    // Sizes are added after the rows, the way a later answer would arrive.
    model.AddChannelSizes(known);

    const std::vector<KeywordSummary> summaries = SummarizeKeywords(model, AsOf);
    QCOMPARE(ShownRows(summaries), expected);
    QCOMPARE(qsizetype(summaries.size()), competition.size());
    for (size_t i = 0; i < summaries.size(); ++i) {
        QVERIFY2(std::abs(summaries[i].Competition() - competition[qsizetype(i)]) < 1e-6,
                 qPrintable(QString::number(summaries[i].Competition(), 'f', 8)));
        // The score takes the same competition.
        QCOMPARE(summaries[i].Score().value(),
                 int(RoundHalfAway(100.0 * summaries[i].Demand().value() *
                                   (1.0 - 0.5 * summaries[i].Competition()))));
    }
    // The same rows' cells alone (as from a project file) leave the channel figures empty.
    std::vector<RowCells> cells;
    // Only the cells are copied; extras and channel sizes stay behind in the model.
    for (int i = 0; i < model.RowCount(); ++i)
        cells.push_back(model.Row(i).cells);
    for (const KeywordSummary& summary : SummarizeKeywords(cells, AsOf)) {
        QVERIFY(!summary.medianSubscribers && !summary.smallChannelsPercent &&
                !summary.shortVideosPercent);
        // Without channel sizes, competition falls back to what CompetitionOf gives for 0 % in
        // title and Results 999.
        QCOMPARE(summary.Competition(), CompetitionOf(0.0, 999));
    }
}

void KeywordSummaryTest::channelSizesArriveLater()
{
    ResultsModel model;
    int added = 0;
    // Counts ChannelSizesAdded emissions, so the checks below can tell which additions signal.
    connect(&model, &ResultsModel::ChannelSizesAdded, this, [&] { ++added; });
    auto record = std::make_unique<VideoRecord>();
    record->keyword = QStringLiteral("k");
    RowExtras extras;
    extras.channelId = QStringLiteral("A");
    model.AddResultRow(std::move(record), extras);
    QVERIFY(!SummarizeKeywords(model, AsOf)[0].medianSubscribers);
    // An empty map adds nothing and emits no signal.
    model.AddChannelSizes({});
    QCOMPARE(added, 0);
    // A hidden size is an addition too: it emits, yet leaves the median empty.
    model.AddChannelSizes({{QStringLiteral("A"), std::nullopt}});
    QCOMPARE(added, 1);
    QVERIFY(!SummarizeKeywords(model, AsOf)[0].medianSubscribers);
    // A later answer replaces the earlier one.
    model.AddChannelSizes({{QStringLiteral("A"), int64_t(123)}});
    QCOMPARE(added, 2);
    QCOMPARE(SummarizeKeywords(model, AsOf)[0].medianSubscribers.value(), 123.0);
    // Clear drops the known channel sizes along with the rows.
    model.Clear();
    QVERIFY(model.KnownChannelSizes().isEmpty());
}

void KeywordSummaryTest::noAsOfDayNoAges()
{
    const std::vector<KeywordSummary> summaries =
        SummarizeKeywords(CellRows({"k|100|0|0|N|N|1/21/24|0"}), QDate());
    // With no as-of day, age, views per day and the score are left empty, while counts, views and
    // percentages are still shown.
    QCOMPARE(ShownRows(summaries), QStringList({"k,1,0,100,,,0,0,0,,,,"}));
}

void KeywordSummaryTest::datesFollowTheLocale()
{
    // Under de_DE, "21.01.24" reads as 21 January, 10 days before AsOf, so the median age and the
    // views per day both come out at 10.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::vector<KeywordSummary> german =
        SummarizeKeywords(CellRows({"k|100|0|0|N|N|21.01.24|0", "k|100|0|0|N|N|1/21/24|0"}), AsOf);
    // Set back before comparing, so a failing check cannot leave the German locale in place for
    // later cases.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(german[0].medianAgeDays.value(), 10.0);
    QCOMPARE(german[0].medianViewsPerDay.value(), 10.0);
    const std::vector<KeywordSummary> english =
        SummarizeKeywords(CellRows({"k|100|0|0|N|N|21.01.24|0", "k|300|0|0|N|N|1/1/24|0"}), AsOf);
    // Under en_US only "1/1/24" counts: had "21.01.24" read too, the median age would be (10 + 30)
    // / 2 = 20, not 30.
    QCOMPARE(english[0].medianAgeDays.value(), 30.0);
}

void KeywordSummaryTest::projectDatesAlikeInEveryLocale_data()
{
    // The Uploaded texts of a project file as the writer's locale made them: 10, 30 and 60 days
    // before the "as of" day.
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("month/day/2-digit year") << QStringList{"1/21/24", "1/1/24", "12/2/23"};
    QTest::newRow("day/month/4-digit year")
        << QStringList{"21/01/2024", "01/01/2024", "02/12/2023"};
    QTest::newRow("month/day/4-digit year") << QStringList{"1/21/2024", "1/1/2024", "12/2/2023"};
    QTest::newRow("dotted 2-digit year") << QStringList{"21.01.24", "01.01.24", "02.12.23"};
    QTest::newRow("dotted 4-digit year") << QStringList{"21.1.2024", "1.1.2024", "2.12.2023"};
    QTest::newRow("year-month-day") << QStringList{"2024-01-21", "2024-01-01", "2023-12-02"};
}

void KeywordSummaryTest::projectDatesAlikeInEveryLocale()
{
    QFETCH(QStringList, dates);
    QStringList rows;
    // Each format is tried under five locales, and every one must read all three dates.
    for (const QString& date : dates)
        rows.append(QStringLiteral("k|100|0|0|N|N|%1|0").arg(date));
    // Views per day 10, 3.3, 1.7; D = log10(1 + 10 / 3) / 4, C = 0: score 16.
    for (const char* name : {"C", "en_US", "en_GB", "de_DE", "ja_JP"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const std::vector<KeywordSummary> summaries = SummarizeKeywords(CellRows(rows), AsOf);
        // Set back before comparing, so a failure cannot leak the trial locale into other cases.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Ages of 10, 30 and 60 days give a median of 30, and 10, 3.3 and 1.7 a day give a median
        // of 3.3, shown as 3.
        QCOMPARE(ShownRows(summaries), QStringList{"k,3,0,100,3,30,0,0,0,16,,,"});
        QCOMPARE(summaries[0].undatedVideos, 0);
    }
}

void KeywordSummaryTest::undatedVideosAreCounted()
{
    // "soon" and the empty text do not read, so each keyword has one undated video.
    const std::vector<KeywordSummary> summaries =
        SummarizeKeywords(CellRows({"a|100|0|0|N|N|1/21/24|0", "a|100|0|0|N|N|soon|0",
                                    "b|100|0|0|N|N||0", "b|100|0|0|N|N|1/1/24|0"}),
                          AsOf);
    QCOMPARE(summaries.size(), size_t(2));
    QCOMPARE(summaries[0].undatedVideos, 1);
    QCOMPARE(summaries[1].undatedVideos, 1);
    // a's median age comes from its one dated row alone: 10 days.
    QCOMPARE(summaries[0].medianAgeDays, std::optional<double>(10));
    QCOMPARE(UndatedVideoCount(summaries), 2);
    // The note takes the plural form for 2 and the singular for 1, and is empty for 0.
    QCOMPARE(UndatedVideosNote(2), QStringLiteral("2 videos are left out of the views per day: "
                                                  "their upload dates do not read."));
    QCOMPARE(UndatedVideosNote(1), QStringLiteral("1 video is left out of the views per day: its "
                                                  "upload date does not read."));
    QCOMPARE(UndatedVideosNote(0), QString());
}

void KeywordSummaryTest::uploadDateReading_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    // A "today" far enough ahead that no date here is ruled out as lying in the future.
    const QDate later(2030, 1, 1);
    // Days of 12 or less read in either order: the reader's comes first.
    QTest::newRow("day first where the reader puts it")
        << "en_GB" << QStringList{"01/02/2024", "03/04/2024"} << later << "01/02/2024"
        << QDate(2024, 2, 1);
    QTest::newRow("month first where the reader puts it")
        << "en_US" << QStringList{"01/02/2024", "03/04/2024"} << later << "01/02/2024"
        << QDate(2024, 1, 2);
    // Day-first, "02/03/2024" would be 2 March, after today (1 March), which rules day-first out;
    // it reads month-first as 3 February.
    QTest::newRow("a day after today rules an order out")
        << "en_GB" << QStringList{"01/02/2024", "02/03/2024"} << QDate(2024, 3, 1) << "02/03/2024"
        << QDate(2024, 2, 3);
    // With today in 2060, "50" still reads as 1950: the two-digit span runs from 1950 to 2049.
    QTest::newRow("two-digit years from 1950 to 2049")
        << "de_DE" << QStringList{"21.01.49", "21.01.50"} << QDate(2060, 1, 1) << "21.01.50"
        << QDate(1950, 1, 21);
    QTest::newRow("the reader's month names") << "C" << QStringList{"5 Mar 2024", "30 Dec 2023"}
                                              << later << "5 Mar 2024" << QDate(2024, 3, 5);
    // Two dotted texts against one slashed one: the dotted order wins, even under en_US.
    QTest::newRow("most read when none reads all")
        << "en_US" << QStringList{"21.01.24", "22.01.24", "1/5/24"} << later << "21.01.24"
        << QDate(2024, 1, 21);
    // In the same column, the slashed text then does not read at all.
    QTest::newRow("the rest then does not read")
        << "en_US" << QStringList{"21.01.24", "22.01.24", "1/5/24"} << later << "1/5/24" << QDate();
    QTest::newRow("a year of the wrong length")
        << "en_US" << QStringList{"21/01/2024"} << later << "21/01/24" << QDate();
    // A date after today gives an invalid date instead of a date in the future.
    QTest::newRow("after today") << "en_GB" << QStringList{"21/01/2024"} << QDate(2024, 1, 20)
                                 << "21/01/2024" << QDate();
    QTest::newRow("empty") << "en_GB" << QStringList{""} << later << "" << QDate();
}

void KeywordSummaryTest::uploadDateReading()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // The reading is built under the case's locale, which is set back before the comparison.
    QLocale::setDefault(QLocale(locale));
    const UploadDateReading reading(texts, today);
    const QDate read = reading.Read(text);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(read, expected);
}

void KeywordSummaryTest::roundingHalves_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("0.5") << 0.5 << qint64(1);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(3);
    QTest::newRow("2.4999") << 2.4999 << qint64(2);
    // Halves round away from zero on both sides: -2.5 gives -3.
    QTest::newRow("-2.5") << -2.5 << qint64(-3);
    QTest::newRow("87.5") << 87.5 << qint64(88);
    QTest::newRow("0") << 0.0 << qint64(0);
}

void KeywordSummaryTest::roundingHalves()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(RoundHalfAway(value), rounded);
}

// A keyword made directly from its figures.
static KeywordSummary Figures(double viewsPerDay, double inTitle, qint64 results)
{
    KeywordSummary summary;
    // Only views per day, in-title percent and results are set. With no subscriber median,
    // competition has just two terms until a case sets one.
    summary.keyword = QStringLiteral("k");
    summary.videos = 20;
    summary.medianViewsPerDay = viewsPerDay;
    summary.inTitlePercent = inTitle;
    summary.results = results;
    return summary;
}

// Each grid rises step by step, from 0 to values beyond 32 bits, so walking it raises one figure
// at a time.
static const std::vector<double> ViewsPerDayGrid{0,     0.1,  0.5,  1,    2.5,   9,   10,  99,  100,
                                                 333.3, 1000, 5000, 9999, 10000, 1e5, 1e7, 1e12};
static const std::vector<double> InTitleGrid{0, 5, 12.5, 33.3, 50, 66.7, 95, 100};
static const std::vector<qint64> ResultsGrid{0,      1,       9,        10,         999,
                                             100000, 1234567, 10000000, 2147483647, 50000000000};

// Rises from 0 to values far past any channel size, for the third competition term.
static const std::vector<double> SubscribersGrid{0,     1,       9.5,      5000,  9999,
                                                 10000, 1234567, 10000000, 3.5e9, 1e12};

void KeywordSummaryTest::moreViewsPerDayNeverLowerTheScore()
{
    for (double inTitle : InTitleGrid) {
        for (qint64 results : ResultsGrid) {
            // Starting from -1, the first score always passes; each later score must be at least
            // the one before it.
            int previous = -1;
            for (double viewsPerDay : ViewsPerDayGrid) {
                const int score = Figures(viewsPerDay, inTitle, results).Score().value();
                QVERIFY2(score >= previous, qPrintable(QStringLiteral("%1 a day, %2 %, %3")
                                                           .arg(viewsPerDay)
                                                           .arg(inTitle)
                                                           .arg(results)));
                previous = score;
            }
        }
    }
}

void KeywordSummaryTest::moreCompetitionNeverRaisesTheScore()
{
    for (double viewsPerDay : ViewsPerDayGrid) {
        for (qint64 results : ResultsGrid) {
            // 101 lies above any score, so the first comparison always passes.
            int previous = 101;
            for (double inTitle : InTitleGrid) {
                const int score = Figures(viewsPerDay, inTitle, results).Score().value();
                QVERIFY(score <= previous);
                previous = score;
            }
        }
        for (double inTitle : InTitleGrid) {
            int previous = 101;
            double previousCompetition = -1.0;
            for (qint64 results : ResultsGrid) {
                const KeywordSummary summary = Figures(viewsPerDay, inTitle, results);
                QVERIFY(summary.Score().value() <= previous);
                // Competition must not fall as Results grow, while the score must not rise.
                QVERIFY(summary.Competition() >= previousCompetition);
                previous = summary.Score().value();
                previousCompetition = summary.Competition();
            }
        }
        // Bigger channels, the other two terms alike.
        for (double inTitle : InTitleGrid) {
            for (qint64 results : ResultsGrid) {
                int previous = 101;
                for (double subscribers : SubscribersGrid) {
                    KeywordSummary summary = Figures(viewsPerDay, inTitle, results);
                    summary.medianSubscribers = subscribers;
                    const int score = summary.Score().value();
                    QVERIFY(score <= previous);
                    // Competition stays within 0 to 1 even when a subscriber median is set.
                    QVERIFY(summary.Competition() >= 0.0 && summary.Competition() <= 1.0);
                    previous = score;
                }
            }
        }
    }
}

void KeywordSummaryTest::rowsWithMoreViewsNeverLowerTheScore()
{
    // Raising any one row's views, step by step, through the whole summary.
    QStringList rows{"k|40|0|0|Y|N|1/21/24|5000", "k|900|0|0|N|N|1/1/24|5000",
                     "k|3|0|0|N|Y|1/30/24|5000", "k|12000|0|0|Y|Y|12/2/23|5000",
                     "k|77|0|0|N|N|1/21/24|5000"};
    for (int row = 0; row < rows.size(); ++row) {
        // Each pass starts from the original rows and raises only one row's views. Earlier steps
        // of that pass stay in changed, so the counts climb through the listed values.
        QStringList changed = rows;
        int previous = -1;
        for (qint64 views : {0LL, 1LL, 10LL, 50LL, 100LL, 1000LL, 5000LL, 100000LL, 10000000LL}) {
            QStringList fields = changed[row].split(u'|');
            fields[1] = QString::number(views);
            changed[row] = fields.join(u'|');
            // The whole path runs here: text cells, medians and score, for keyword k, which is the
            // only summary.
            const int score = SummarizeKeywords(CellRows(changed), AsOf)[0].Score().value();
            QVERIFY2(score >= previous, qPrintable(changed.join(u' ')));
            previous = score;
        }
    }
}

void KeywordSummaryTest::scoreStaysWithinRange()
{
    for (double viewsPerDay : ViewsPerDayGrid) {
        for (double inTitle : InTitleGrid) {
            for (qint64 results : ResultsGrid) {
                const KeywordSummary summary = Figures(viewsPerDay, inTitle, results);
                const int score = summary.Score().value();
                QVERIFY(score >= 0 && score <= 100);
                QVERIFY(summary.Demand().value() >= 0.0 && summary.Demand().value() <= 1.0);
                QVERIFY(summary.Competition() >= 0.0 && summary.Competition() <= 1.0);
            }
        }
    }
    // A summary with no figures has no score and no demand, rather than a zero.
    KeywordSummary empty;
    QVERIFY(!empty.Score());
    QVERIFY(!empty.Demand());
}

QTEST_GUILESS_MAIN(KeywordSummaryTest)
#include "tst_KeywordSummary.moc"
