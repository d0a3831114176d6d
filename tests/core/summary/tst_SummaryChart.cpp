/*
 * Tests the summary chart layout. Each test builds KeywordSummary inputs, runs LayoutChart at a
 * given size and checks the ChartGeometry it returns: point positions, scores and fills, label
 * placement, legend, quadrant, tick texts and hit testing through PointAt. Keyword builds single
 * summaries, and ManyKeywords builds a reproducible pseudo-random set, so every check runs on
 * fixed data. The default locale is set to US English for the whole run because the expected texts
 * contain formatted numbers, and it is restored afterwards.
 */
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"

#include <QLocale>
#include <QTest>

#include <array>
#include <cmath>

class SummaryChartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pointsSitAtTheirFigures();
    void keywordsWithoutScoreHaveNoPoint();
    void pointsTakeTheirOwnCompetition();
    void labelsAvoidEachOtherAndThePoints_data();
    void labelsAvoidEachOtherAndThePoints();
    void fewKeywordsAreAllLabelled();
    void longKeywordLabelIsCut();
    void sameInputSameGeometry();
    void rampIsSequential();
    void pointAt();
    void quadrantIsTheLowerRight();

private:
    // Default locale from before the run, kept so cleanupTestCase can put it back for later code
    // in the process.
    QLocale m_previous;
};

void SummaryChartTest::initTestCase()
{
    m_previous = QLocale();
    // Expected texts such as "1,000", "10,000+" and "0.25" depend on the group and decimal
    // separators, so they hold only under this locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void SummaryChartTest::cleanupTestCase()
{
    QLocale::setDefault(m_previous);
}

// Fixes videos at 20 and leaves medianSubscribers at its default, so Competition uses only the
// title share and results unless a test sets subscribers itself. A null viewsPerDay gives a
// summary with no score.
static KeywordSummary Keyword(const QString& keyword, std::optional<double> viewsPerDay,
                              double inTitle, qint64 results)
{
    KeywordSummary summary;
    summary.keyword = keyword;
    summary.videos = 20;
    summary.medianViewsPerDay = viewsPerDay;
    summary.inTitlePercent = inTitle;
    summary.results = results;
    return summary;
}

// count keywords spread over the chart in a fixed, scattered pattern.
static std::vector<KeywordSummary> ManyKeywords(int count)
{
    std::vector<KeywordSummary> summaries;
    // A fixed seed and a linear congruential step make the sequence, and so every chart built from
    // it, the same on each run.
    quint32 state = 12345;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        // Keeps the top 24 bits of the state and scales them into [0, 1).
        return double(state >> 8) / double(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        // Views per day span 0 to about 31,600 on a log scale, the title share is a multiple of 5
        // from 0 to 100, and results run from 1 to under 100 million, so points spread over both
        // axes.
        const double viewsPerDay = std::pow(10.0, next() * 4.5) - 1.0;
        summaries.push_back(Keyword(QStringLiteral("keyword %1").arg(i), viewsPerDay,
                                    std::round(next() * 20.0) * 5.0,
                                    qint64(std::pow(10.0, next() * 8.0))));
    }
    return summaries;
}

void SummaryChartTest::pointsSitAtTheirFigures()
{
    const std::vector<KeywordSummary> summaries{Keyword("top", 9999, 0, 0),
                                                Keyword("middle", 99, 100, 0),
                                                Keyword("low", 0, 100, 50000000)};
    const ChartGeometry chart = LayoutChart(summaries, QSizeF(800, 500));
    QCOMPARE(chart.size, QSizeF(800, 500));
    QVERIFY(QRectF(0, 0, 800, 500).contains(chart.plot));
    QCOMPARE(chart.points.size(), size_t(3));
    for (const ChartPoint& point : chart.points) {
        // summaryIndex links each point back to its input, so positions are checked by that index
        // rather than by order.
        const KeywordSummary& summary = summaries[size_t(point.summaryIndex)];
        QCOMPARE(point.keyword, summary.keyword);
        QCOMPARE(point.score, summary.Score().value());
        QCOMPARE(point.fill, ScoreColour(point.score));
        // Demand runs left to right and Competition bottom to top, each scaled across the plot
        // rectangle.
        QCOMPARE(point.centre.x(),
                 chart.plot.left() + summary.Demand().value() * chart.plot.width());
        QCOMPARE(point.centre.y(),
                 chart.plot.bottom() - summary.Competition() * chart.plot.height());
    }
    // Demand 1 and no competition: the lower right corner; Demand 0, full competition: upper left.
    QCOMPARE(chart.points[0].centre, chart.plot.bottomRight());
    // The test expects 99 views per day to land halfway along Demand, and a full title share with
    // no results to land halfway up, giving the plot centre.
    QCOMPARE(chart.points[1].centre, chart.plot.center());
    QCOMPARE(chart.points[2].centre, chart.plot.topLeft());
    QCOMPARE(chart.points[0].score, 100);
    QCOMPARE(chart.points[2].score, 0);
    // Every keyword has a score, so no note is produced.
    QVERIFY(chart.note.text.isEmpty());
}

void SummaryChartTest::keywordsWithoutScoreHaveNoPoint()
{
    const std::vector<KeywordSummary> summaries{
        Keyword("a", std::nullopt, 0, 0), Keyword("b", 10, 0, 0), Keyword("c", std::nullopt, 0, 0)};
    const ChartGeometry chart = LayoutChart(summaries, QSizeF(800, 500));
    QCOMPARE(chart.points.size(), size_t(1));
    QCOMPARE(chart.points[0].summaryIndex, 1);
    // The note counts the skipped keywords and switches to singular wording when there is only
    // one.
    QCOMPARE(chart.note.text,
             QStringLiteral("2 keywords have no point: none of their upload dates could be read."));
    // The note sits below the x axis title.
    QVERIFY(chart.note.position.y() > chart.xTitle.position.y());
    const ChartGeometry one = LayoutChart({summaries[0], summaries[1]}, QSizeF(800, 500));
    QCOMPARE(one.note.text,
             QStringLiteral("1 keyword has no point: none of its upload dates could be read."));
}

void SummaryChartTest::pointsTakeTheirOwnCompetition()
{
    // In title 100 %, no results. With 9,999,999 median subscribers (full third term):
    // C = (1 + 0 + 1) / 3 = 2/3; with 0: C = 1/3; without channel sizes: C = 0.5.
    std::vector<KeywordSummary> summaries{Keyword("big channels", 99, 100, 0),
                                          Keyword("tiny channels", 99, 100, 0),
                                          Keyword("no sizes", 99, 100, 0)};
    summaries[0].medianSubscribers = 9999999.0;
    summaries[1].medianSubscribers = 0.0;
    const ChartGeometry chart = LayoutChart(summaries, QSizeF(800, 500));
    QCOMPARE(chart.points.size(), size_t(3));
    const std::array<double, 3> competition{2.0 / 3.0, 1.0 / 3.0, 0.5};
    for (size_t i = 0; i < 3; ++i) {
        QCOMPARE(chart.points[i].competition, competition[i]);
        QCOMPARE(chart.points[i].centre.y(),
                 chart.plot.bottom() - competition[i] * chart.plot.height());
        // D = 0.5: score = round(50 x (1 - 0.5 x C)).
        QCOMPARE(chart.points[i].score, summaries[i].Score().value());
    }
    // Worked: 50 x (1 - 0.5 x 2/3) = 33.3 rounds to 33, 50 x (1 - 0.5 x 1/3) = 41.7 rounds to 42,
    // and 50 x 0.75 = 37.5 rounds to 38.
    QCOMPARE(chart.points[0].score, 33);
    QCOMPARE(chart.points[1].score, 42);
    QCOMPARE(chart.points[2].score, 38);
    // The axis title names channel sizes when some summary carries them; a chart holding only the
    // no-sizes summary drops that part.
    QCOMPARE(chart.yTitle.text,
             QStringLiteral("Competition: In title share, results and channel sizes"));
    QCOMPARE(LayoutChart({summaries[2]}, QSizeF(800, 500)).yTitle.text,
             QStringLiteral("Competition: In title share and results"));
}

void SummaryChartTest::labelsAvoidEachOtherAndThePoints_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSizeF>("size");
    // The rows cover a sparse chart, a crowded small one and a dense one.
    QTest::newRow("12 keywords") << 12 << QSizeF(820, 520);
    QTest::newRow("60 keywords, small") << 60 << QSizeF(400, 300);
    QTest::newRow("500 keywords") << 500 << QSizeF(820, 520);
}

void SummaryChartTest::labelsAvoidEachOtherAndThePoints()
{
    QFETCH(int, count);
    QFETCH(QSizeF, size);
    const ChartGeometry chart = LayoutChart(ManyKeywords(count), size);
    QCOMPARE(chart.points.size(), size_t(count));
    std::vector<QRectF> labels;
    for (const ChartPoint& point : chart.points) {
        // Hidden labels are exempt from the placement checks.
        if (!point.labelShown)
            continue;
        QVERIFY(chart.plot.contains(point.label.box));
        QVERIFY(!point.label.box.intersects(chart.quadrantLabel.box));
        // Next to its own point.
        const QPointF d = point.label.box.center() - point.centre;
        // A shown label's centre lies within half its own size plus three point radii of its
        // point, in each direction.
        QVERIFY(std::abs(d.x()) < point.label.box.width() / 2 + 3 * point.radius);
        QVERIFY(std::abs(d.y()) < point.label.box.height() / 2 + 3 * point.radius);
        labels.push_back(point.label.box);
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j)
            QVERIFY(!labels[i].intersects(labels[j]));
        for (const ChartPoint& point : chart.points) {
            // This is the point's bounding square, which contains the disc, so a label that misses
            // the square also misses the disc.
            const QRectF disc(point.centre - QPointF(point.radius, point.radius),
                              QSizeF(2 * point.radius, 2 * point.radius));
            QVERIFY(!labels[i].intersects(disc));
        }
    }
    // Even the densest row must show at least one label.
    QVERIFY(!labels.empty());
}

void SummaryChartTest::fewKeywordsAreAllLabelled()
{
    // With twelve keywords every label fits and keeps the full keyword text.
    const ChartGeometry chart = LayoutChart(ManyKeywords(12), DefaultChartSize);
    for (const ChartPoint& point : chart.points) {
        QVERIFY2(point.labelShown, qPrintable(point.keyword));
        QCOMPARE(point.label.text, point.keyword);
    }
    // Even points on the very same spot each get a label.
    const ChartGeometry same =
        LayoutChart({Keyword("one", 50, 20, 1000), Keyword("two", 50, 20, 1000),
                     Keyword("three", 50, 20, 1000)},
                    DefaultChartSize);
    for (const ChartPoint& point : same.points)
        QVERIFY(point.labelShown);
}

void SummaryChartTest::longKeywordLabelIsCut()
{
    // A twenty-character phrase repeated ten times gives 200 characters, far wider than the 160
    // cap checked below.
    const QString keyword = QStringLiteral("a very long keyword ").repeated(10);
    const ChartGeometry chart = LayoutChart({Keyword(keyword, 100, 0, 0)}, DefaultChartSize);
    const ChartPoint& point = chart.points[0];
    QVERIFY(point.labelShown);
    // A cut label is a prefix of the keyword followed by a horizontal ellipsis, while the point
    // itself keeps the full keyword.
    QVERIFY(point.label.text.endsWith(QChar(0x2026)));
    QVERIFY(keyword.startsWith(point.label.text.chopped(1)));
    QVERIFY(point.label.box.width() <= 160.0);
    QCOMPARE(point.keyword, keyword);
}

void SummaryChartTest::sameInputSameGeometry()
{
    const std::vector<KeywordSummary> summaries = ManyKeywords(200);
    // Comparing the SVG output of two layouts of the same 200 keywords checks that the layout,
    // label placement included, is deterministic.
    QCOMPARE(ChartSvgElement(LayoutChart(summaries, DefaultChartSize)),
             ChartSvgElement(LayoutChart(summaries, DefaultChartSize)));
}

static double Luminance(const ChartRgb& c)
{
    // A weighted sum of the channels, used only to check that the colour ramp brightens steadily.
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

void SummaryChartTest::rampIsSequential()
{
    QCOMPARE(ScoreColour(0).Hex(), QStringLiteral("#440154"));
    QCOMPARE(ScoreColour(100).Hex(), QStringLiteral("#fde725"));
    // Scores outside 0 to 100 are clamped to the ramp's ends.
    QCOMPARE(ScoreColour(-5), ScoreColour(0));
    QCOMPARE(ScoreColour(250), ScoreColour(100));
    double previous = -1.0;
    // Luminance must rise strictly at each integer score, so no two neighbouring scores share a
    // brightness.
    for (int score = 0; score <= 100; ++score) {
        const double luminance = Luminance(ScoreColour(score));
        QVERIFY2(luminance > previous, qPrintable(QString::number(score)));
        previous = luminance;
    }
    // An empty input still yields a full legend, placed between the plot and the right edge.
    const ChartGeometry chart = LayoutChart({}, DefaultChartSize);
    QCOMPARE(chart.legend.stops.front().second, ScoreColour(0));
    QCOMPARE(chart.legend.stops.back().second, ScoreColour(100));
    QCOMPARE(chart.legend.labels.front().text, QStringLiteral("0"));
    QCOMPARE(chart.legend.labels.back().text, QStringLiteral("100"));
    QCOMPARE(chart.legend.title.text, QStringLiteral("Score"));
    QVERIFY(chart.legend.bar.left() > chart.plot.right());
    QVERIFY(chart.legend.bar.right() < DefaultChartSize.width());
}

void SummaryChartTest::pointAt()
{
    const ChartGeometry chart = LayoutChart(
        {Keyword("a", 10, 20, 100), Keyword("b", 1000, 10, 100), Keyword("c", 1000, 10, 100)},
        DefaultChartSize);
    QCOMPARE(chart.PointAt(chart.points[0].centre), 0);
    // Hit testing allows a margin beyond the radius: 1.5 pixels past the edge still hits point 0,
    // while 3 pixels past misses.
    QCOMPARE(chart.PointAt(chart.points[0].centre + QPointF(chart.points[0].radius + 1.5, 0)), 0);
    QCOMPARE(chart.PointAt(chart.points[0].centre + QPointF(chart.points[0].radius + 3, 0)), -1);
    // Two points on one spot: the one drawn last, on top.
    QCOMPARE(chart.PointAt(chart.points[1].centre), 2);
    // A point near the chart's corner, outside the plot, hits nothing.
    QCOMPARE(chart.PointAt(QPointF(1, 1)), -1);
}

void SummaryChartTest::quadrantIsTheLowerRight()
{
    const ChartGeometry chart = LayoutChart({}, DefaultChartSize);
    // The highlighted quadrant spans from the plot centre to its lower right corner, where demand
    // is high and competition low.
    QCOMPARE(chart.quadrant.topLeft(), chart.plot.center());
    QCOMPARE(chart.quadrant.bottomRight(), chart.plot.bottomRight());
    QVERIFY(chart.quadrant.contains(chart.quadrantLabel.box));
    QVERIFY(chart.quadrantLabel.text.startsWith(QStringLiteral("Opportunities")));
    // Tick labels: views per day along Demand, quarters along Competition.
    QStringList ticks;
    for (const ChartText& tick : chart.tickLabels)
        ticks.append(tick.text);
    // Five Demand ticks by decade, the last one open-ended, then five Competition ticks in
    // quarters from 0 to 1.
    QCOMPARE(ticks,
             QStringList({"0", "10", "100", "1,000", "10,000+", "0", "0.25", "0.5", "0.75", "1"}));
    const ChartGeometry small = LayoutChart({}, QSizeF(300, 200));
    // At a small size the quadrant label is cut down to just "Opportunities".
    QCOMPARE(small.quadrantLabel.text, QStringLiteral("Opportunities"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(SummaryChartTest)
#include "tst_SummaryChart.moc"
