// The summary's HTML page and SVG file as a browser draws them: headless Chromium takes a
// screenshot, and the picture must show the chart where its geometry puts it.

#include "SummaryTestSupport.h"

#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class SummaryInBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void htmlInBrowser();
    void svgInBrowser();

private:
    QLocale m_previous;
};

namespace {

const QDate AsOf(2024, 1, 31);

// Takes a screenshot of the page at a fixed size and scale.
QImage Screenshot(const QString& fileName, const QString& profile, QSize size)
{
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty())
        qFatal("chromium is missing: run scripts/install-deps.sh");
    const QString shot = QFileInfo(fileName).absolutePath() + "/shot.png";
    QProcess browser;
    browser.start(chromium,
                  {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                   "--no-first-run", "--disable-component-update", "--disable-sync",
                   "--hide-scrollbars", "--force-device-scale-factor=1",
                   "--user-data-dir=" + profile,
                   QStringLiteral("--window-size=%1,%2").arg(size.width()).arg(size.height()),
                   "--screenshot=" + shot, QUrl::fromLocalFile(fileName).toString()});
    if (!browser.waitForFinished(120000) || browser.exitCode() != 0)
        qFatal("chromium failed: %s", browser.readAllStandardError().constData());
    return QImage(shot).convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb pixel, const ChartRgb& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue) <= tolerance;
}

// Where the chart's quadrant tint lies in the picture: its bounding box.
QRect FindTint(const QImage& image)
{
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == qRgb(ChartColours::QuadrantTint.red, ChartColours::QuadrantTint.green,
                                ChartColours::QuadrantTint.blue))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// The chart drawn by the browser: found by its quadrant, each point's colour at its centre, and
// enough ink inside the chart's box.
void CheckDrawnChart(const QImage& image, const ChartGeometry& chart)
{
    QVERIFY(!image.isNull());
    const QRect tint = FindTint(image);
    QVERIFY2(tint.isValid(), "no chart in the picture");
    // Points, grid lines and the label cover parts of the tint; its extent stays the quadrant's.
    // Grid lines and axes cover its edges by a pixel or two; its middle stays the quadrant's.
    QVERIFY(std::abs(tint.width() - chart.quadrant.width()) <= 5);
    QVERIFY(std::abs(tint.height() - chart.quadrant.height()) <= 5);
    const QPointF tintCentre((tint.left() + tint.right() + 1) / 2.0,
                             (tint.top() + tint.bottom() + 1) / 2.0);
    const QPointF offset = tintCentre - chart.quadrant.center();
    QVERIFY(offset.x() > -2 && offset.y() > -2);

    const QRect box = QRectF(offset, chart.size).toAlignedRect();
    QVERIFY(image.rect().contains(box));
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel != qRgb(255, 255, 255) &&
                pixel != qRgb(ChartColours::QuadrantTint.red, ChartColours::QuadrantTint.green,
                              ChartColours::QuadrantTint.blue))
                ++ink;
        }
    // Grid, axes, texts, legend bar and points: a few percent of the box, far from all of it.
    const int area = box.width() * box.height();
    QVERIFY2(ink > area / 50 && ink < area / 2, qPrintable(QString::number(ink)));

    for (const ChartPoint& point : chart.points) {
        const QPoint centre = (point.centre + offset).toPoint();
        QVERIFY2(Near(image.pixel(centre), point.fill, 12),
                 qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                .arg(point.keyword)
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(image.pixel(centre), 0, 16)));
    }
    // The legend's bar runs from the lowest score's colour at its foot to the highest at its top.
    const QPointF bar = chart.legend.bar.center() + offset;
    QVERIFY(
        Near(image.pixel(QPointF(bar.x(), chart.legend.bar.bottom() - 3 + offset.y()).toPoint()),
             ScoreColour(0), 16));
    QVERIFY(Near(image.pixel(QPointF(bar.x(), chart.legend.bar.top() + 3 + offset.y()).toPoint()),
                 ScoreColour(100), 16));
}

} // namespace

void SummaryInBrowserTest::initTestCase()
{
    m_previous = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void SummaryInBrowserTest::cleanupTestCase()
{
    QLocale::setDefault(m_previous);
}

void SummaryInBrowserTest::htmlInBrowser()
{
    const std::vector<KeywordSummary> summaries = TrickyKeywords(AsOf);
    const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
    QTemporaryDir dir;
    const QString fileName = dir.filePath("summary.html");
    SummaryHtml(summaries, chart, AsOf, fileName);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF<html><head><title>Korvelo Keyword Summary</title>\r\n"));
    QVERIFY(bytes.endsWith("</body></html>\r\n"));
    QCOMPARE(bytes.count("<table"), 1);
    QCOMPARE(bytes.count("<svg "), 1);
    QCOMPARE(bytes.count("<script"), 0);
    QCOMPARE(bytes.count("<b>"), 0);
    QVERIFY(bytes.contains("&lt;b&gt;bold&lt;/b&gt; &amp; co"));
    QVERIFY(bytes.contains("As of 1/31/24."));
    QVERIFY(!bytes.contains("src=") && !bytes.contains("href="));
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));

    CheckDrawnChart(Screenshot(fileName, dir.filePath("profile"), QSize(1000, 1100)), chart);
}

void SummaryInBrowserTest::svgInBrowser()
{
    const ChartGeometry chart = LayoutChart(TrickyKeywords(AsOf), DefaultChartSize);
    QTemporaryDir dir;
    const QString fileName = dir.filePath("chart.svg");
    ChartSvg(chart, fileName);
    CheckDrawnChart(Screenshot(fileName, dir.filePath("profile"), QSize(900, 600)), chart);
}

QTEST_GUILESS_MAIN(SummaryInBrowserTest)
#include "tst_SummaryInBrowser.moc"
