// The pages beside the table's export (summary, ideas, comparison, trend): titles and keywords
// go into their HTML and SVG without C0 controls; the table's own export keeps its rules.

#include "core/files/Exports.h"
#include "core/files/HtmlPages.h"
#include "core/ideas/IdeasExports.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"
#include "core/table/ResultsModel.h"
#include "core/tracking/KeywordTrend.h"
#include "core/tracking/RunComparison.h"
#include "core/tracking/TrackingExports.h"
#include "core/tracking/TrendChart.h"

#include <QBuffer>
#include <QtTest>

#include <functional>

namespace {

// ESC, BEL and U+0001 around the words; tab and line breaks are white space and stay.
const QString Hostile = QStringLiteral("\x1b[31mred\x07 \x01title\tend");
// Hostile with ESC, BEL and U+0001 removed: the "[31m" after ESC is printable and stays, and so
// does the tab.
const QString Cleaned = QStringLiteral("[31mred title\tend");

using PageWriter = std::function<void(QIODevice&)>;

// Runs a page writer into a memory buffer and returns its bytes.
QByteArray Written(const PageWriter& write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return buffer.data();
}

// True for any byte below 0x20 other than tab, LF and CR. The bytes of multi-byte UTF-8 characters
// are all 0x80 or above, so only real C0 controls count.
bool HasLeftOutControl(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return true;
    }
    return false;
}

// A summary whose only text is the keyword, with nonzero counts and medians.
KeywordSummary SummaryOf(const QString& keyword)
{
    KeywordSummary summary;
    summary.keyword = keyword;
    summary.videos = 2;
    summary.results = 1000;
    summary.medianViews = 500;
    summary.medianViewsPerDay = 50;
    return summary;
}

// Puts the text in every text field of a comparison of two runs a week apart: the keyword only the
// newer run has, the keyword itself, and a new video's keyword, title and channel title.
RunComparison ComparisonOf(const QString& text)
{
    RunComparison comparison;
    comparison.olderId = 1;
    comparison.newerId = 2;
    comparison.olderStartedUtc = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
    comparison.newerStartedUtc = QDateTime(QDate(2024, 6, 8), QTime(10, 0), Qt::UTC);
    comparison.onlyNewer = QStringList{text};
    KeywordComparison keyword;
    keyword.keyword = text;
    VideoComparison video;
    video.keyword = text;
    video.title = text;
    video.channelTitle = text;
    video.videoId = QStringLiteral("v1");
    video.positionNow = 1;
    video.change = PositionChange::New;
    keyword.videos.push_back(video);
    comparison.keywords.push_back(keyword);
    return comparison;
}

// A trend with the text as its keyword and channel name, and a single run point.
KeywordTrend TrendOf(const QString& text)
{
    KeywordTrend trend;
    trend.keyword = text;
    trend.channels = QStringList{QStringLiteral("UC1")};
    trend.channelNames = QStringList{text};
    TrendPoint point;
    point.runId = 1;
    point.startedUtc = QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
    point.medianViewsPerDay = 10;
    point.score = 20;
    point.bestPositions = {1};
    trend.points.push_back(point);
    return trend;
}

} // namespace

class HtmlPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void controlsLeftOut_data();
    void controlsLeftOut();
    void tableExportKeepsItsRules();
    void escapeHtmlText_data();
    void escapeHtmlText();
};

void HtmlPagesTest::controlsLeftOut_data()
{
    QTest::addColumn<PageWriter>("write");
    // Each row writes one page, with Hostile in its texts, to the device the test passes in.
    QTest::newRow("summary html") << PageWriter([](QIODevice& device) {
        const std::vector<KeywordSummary> summaries{SummaryOf(Hostile)};
        SummaryHtml(summaries, LayoutChart(summaries, DefaultChartSize), QDate(2024, 6, 1), device);
    });
    QTest::newRow("summary svg") << PageWriter([](QIODevice& device) {
        ChartSvg(LayoutChart({SummaryOf(Hostile)}, DefaultChartSize), device);
    });
    QTest::newRow("ideas html") << PageWriter([](QIODevice& device) {
        KeywordIdea idea;
        idea.text = Hostile;
        idea.videos = 2;
        idea.keywords = 1;
        IdeasHtml({idea}, device);
    });
    QTest::newRow("comparison html")
        << PageWriter([](QIODevice& device) { ComparisonHtml(ComparisonOf(Hostile), device); });
    QTest::newRow("trend html") << PageWriter([](QIODevice& device) {
        const KeywordTrend trend = TrendOf(Hostile);
        TrendHtml(trend, LayoutTrendChart(trend, DefaultTrendChartSize), device);
    });
    QTest::newRow("trend svg") << PageWriter([](QIODevice& device) {
        TrendSvg(LayoutTrendChart(TrendOf(Hostile), DefaultTrendChartSize), device);
    });
}

void HtmlPagesTest::controlsLeftOut()
{
    QFETCH(PageWriter, write);
    const QByteArray page = Written(write);
    QVERIFY2(!HasLeftOutControl(page), page.constData());
    // The cleaned text must appear, so the controls are dropped and the words around them are
    // kept.
    QVERIFY(page.contains(Cleaned.toUtf8()));
}

// The table's HTML export writes the title with its controls as they are, unlike the pages above.
void HtmlPagesTest::tableExportKeepsItsRules()
{
    ResultsModel model;
    VideoRecord record;
    record.id = QStringLiteral("v1");
    record.keyword = QStringLiteral("k");
    record.title = Hostile;
    // One record, with a default RowExtras beside it.
    model.AddResultRows({record}, {RowExtras()});
    const QByteArray page = Written([&](QIODevice& device) { ExportToHTML(model, device); });
    QVERIFY(page.contains(Hostile.toUtf8()));
}

void HtmlPagesTest::escapeHtmlText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("markup") << "<b a=\"x\">&</b>"
                            << "&lt;b a=&quot;x&quot;&gt;&amp;&lt;/b&gt;";
    // EscapeHtmlText on its own removes the same controls, giving the text the pages contain.
    QTest::newRow("controls") << Hostile << Cleaned;
    // CR and LF are white space and pass through unchanged.
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc") << QStringLiteral("a\r\nb\nc");
    // DEL and the C1 character U+0085 lie outside the C0 range, so they pass through.
    QTest::newRow("delete and C1 stay")
        << QStringLiteral("a\x7f\u0085b") << QStringLiteral("a\x7f\u0085b");
}

void HtmlPagesTest::escapeHtmlText()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeHtmlText(text), escaped);
}

QTEST_GUILESS_MAIN(HtmlPagesTest)
#include "tst_HtmlPages.moc"
