#include "SummaryTestSupport.h"

#include "UserError.h"
#include "summary/KeywordSummary.h"
#include "summary/SummaryChart.h"
#include "summary/SummaryExports.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class SummaryExportsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void csvBytes_data();
    void csvBytes();
    void svgReadByPython();
    void htmlInBrowser();
    void svgInBrowser();
    void writeToFiles();
    void fileThatCannotBeCreated();
    void escapeXml_data();
    void escapeXml();
};

static const QDate AsOf(2024, 1, 31);

void SummaryExportsTest::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::C));
}

static QLocale EnUs()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

static QLocale DeDe()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

// Three keywords, one with quotes and separators in it, one whose dates do not read.
static std::vector<RowCells> SmallRows(const QString& dateOf21January)
{
    return CellRows({"piano \"grand\"; a,b|1000|10|5|Y|N|" + dateOf21January + "|250000",
                     "piano \"grand\"; a,b|3000|20|0|N|N|" + dateOf21January + "|250000",
                     "guitar|50|1|1|Y|Y|" + dateOf21January + "|12", "drums|70|0|0|N|N|never|0"});
}

static const QByteArray CsvHeader =
    "\"Keyword\",\"Videos\",\"Results\",\"Median views\",\"Median views per day\","
    "\"Median age (days)\",\"In title\",\"In description\",\"Engagement\",\"Score\"\r\n";

void SummaryExportsTest::csvBytes_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("en_US")
        << EnUs() << "1/21/24"
        << QByteArray("\xEF\xBB\xBF") + CsvHeader +
               "\"piano \"\"grand\"\"; a,b\",\"2\",\"250000\",\"2000\",\"200\","
               "\"10\",\"50\",\"0\",\"11\",\"39\"\r\n"
               "\"guitar\",\"1\",\"12\",\"50\",\"5\",\"10\",\"100\",\"100\","
               "\"40\",\"14\"\r\n"
               "\"drums\",\"1\",\"0\",\"70\",\"\",\"\",\"0\",\"0\",\"0\",\"\"\r\n";
    QTest::newRow("de_DE")
        << DeDe() << "21.01.24"
        << QByteArray("\xEF\xBB\xBF") + QByteArray(CsvHeader).replace("\",\"", "\";\"") +
               "\"piano \"\"grand\"\"; a,b\";\"2\";\"250000\";\"2000\";\"200\";"
               "\"10\";\"50\";\"0\";\"11\";\"39\"\r\n"
               "\"guitar\";\"1\";\"12\";\"50\";\"5\";\"10\";\"100\";\"100\";"
               "\"40\";\"14\"\r\n"
               "\"drums\";\"1\";\"0\";\"70\";\"\";\"\";\"0\";\"0\";\"0\";\"\"\r\n";
}

void SummaryExportsTest::csvBytes()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QFETCH(QByteArray, bytes);
    QLocale::setDefault(locale);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SummaryCsv(SummarizeKeywords(SmallRows(date), AsOf), buffer);
    QCOMPARE(buffer.data(), bytes);

    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    SummaryCsv({}, empty);
    QCOMPARE(empty.data(),
             QByteArray("\xEF\xBB\xBF") +
                 (locale == DeDe() ? QByteArray(CsvHeader).replace("\",\"", "\";\"") : CsvHeader));
}

static QByteArray RunPython(const QString& script, const QStringList& arguments)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        qFatal("python3 is missing");
    QProcess process;
    process.start(python, QStringList{"-c", script} + arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("python3 failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// Keywords with markup, quotes, a control character and text beyond the BMP.
static std::vector<KeywordSummary> TrickyKeywords()
{
    QStringList rows;
    const QStringList keywords{"<b>bold</b> & co", "say \"hi\"", QString::fromUtf8("日本 café 😀"),
                               QStringLiteral("bell\x07here"), "plain"};
    for (int i = 0; i < keywords.size(); ++i) {
        for (int j = 0; j < 3; ++j)
            rows.append(QStringLiteral("%1|%2|5|1|%3|N|1/%4/24|%5")
                            .arg(keywords[i])
                            .arg((i + 1) * (j + 2) * 700)
                            .arg(j <= i % 2 ? "Y" : "N")
                            .arg(5 + j * 7)
                            .arg(qint64(std::pow(10, i + 2))));
    }
    rows.append("undated|10|0|0|N|N||0");
    return SummarizeKeywords(CellRows(rows), AsOf);
}

void SummaryExportsTest::svgReadByPython()
{
    QLocale::setDefault(EnUs());
    const std::vector<KeywordSummary> summaries = TrickyKeywords();
    const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
    QTemporaryDir dir;
    const QString fileName = dir.filePath("chart.svg");
    ChartSvg(chart, fileName);

    const QByteArray json = RunPython(
        "import json, sys, xml.etree.ElementTree as ET\n"
        "ns = {'s': 'http://www.w3.org/2000/svg'}\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "points = []\n"
        "for g in root.iterfind('.//s:g[@class=\"point\"]', ns):\n"
        "    c = g.find('s:circle', ns)\n"
        "    t = g.find('s:text', ns)\n"
        "    points.append({'title': g.find('s:title', ns).text, 'label': t.text if t is not None "
        "else None, 'cx': float(c.get('cx')), 'cy': float(c.get('cy')), 'fill': c.get('fill')})\n"
        "print(json.dumps({'tag': root.tag, 'width': root.get('width'), 'points': points,\n"
        "    'scripts': len(root.findall('.//s:script', ns)),\n"
        "    'texts': [t.text for t in root.iterfind('.//s:text', ns)]}))\n",
        {fileName});
    const QJsonObject svg = QJsonDocument::fromJson(json).object();
    QCOMPARE(svg["tag"].toString(), QStringLiteral("{http://www.w3.org/2000/svg}svg"));
    QCOMPARE(svg["width"].toString(), QStringLiteral("820"));
    QCOMPARE(svg["scripts"].toInt(), 0);
    const QJsonArray points = svg["points"].toArray();
    // One labelled point per keyword with a score; the undated keyword has none.
    QCOMPARE(points.size(), qsizetype(summaries.size()) - 1);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QJsonObject point = points[i].toObject();
        QString keyword = summaries[size_t(i)].keyword;
        keyword.replace(QChar(7), QChar(QChar::ReplacementCharacter));
        QVERIFY2(point["title"].toString().startsWith(keyword + ": Score "),
                 qPrintable(point["title"].toString()));
        QCOMPARE(point["label"].toString(), keyword);
        QCOMPARE(point["cx"].toDouble(),
                 std::round(chart.points[size_t(i)].centre.x() * 100) / 100);
        QCOMPARE(point["cy"].toDouble(),
                 std::round(chart.points[size_t(i)].centre.y() * 100) / 100);
        QCOMPARE(point["fill"].toString(), chart.points[size_t(i)].fill.Hex());
    }
    QStringList texts;
    for (const QJsonValue& text : svg["texts"].toArray())
        texts.append(text.toString());
    QVERIFY(texts.contains(chart.quadrantLabel.text));
    QVERIFY(texts.contains(QStringLiteral("Score")));
    QVERIFY(texts.contains(chart.note.text));

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    QVERIFY(!bytes.contains("<b>"));
}

// Takes a screenshot of the page at a fixed size and scale.
static QImage Screenshot(const QString& fileName, const QString& profile, QSize size)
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

static bool Near(QRgb pixel, const ChartRgb& colour, int tolerance)
{
    return std::abs(qRed(pixel) - colour.red) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue) <= tolerance;
}

// Where the chart's quadrant tint lies in the picture: its bounding box.
static QRect FindTint(const QImage& image)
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
static void CheckDrawnChart(const QImage& image, const ChartGeometry& chart)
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

void SummaryExportsTest::htmlInBrowser()
{
    QLocale::setDefault(EnUs());
    const std::vector<KeywordSummary> summaries = TrickyKeywords();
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

void SummaryExportsTest::svgInBrowser()
{
    QLocale::setDefault(EnUs());
    const ChartGeometry chart = LayoutChart(TrickyKeywords(), DefaultChartSize);
    QTemporaryDir dir;
    const QString fileName = dir.filePath("chart.svg");
    ChartSvg(chart, fileName);
    CheckDrawnChart(Screenshot(fileName, dir.filePath("profile"), QSize(900, 600)), chart);
}

void SummaryExportsTest::writeToFiles()
{
    QLocale::setDefault(EnUs());
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(SmallRows("1/21/24"), AsOf);
    const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
    QTemporaryDir dir;
    for (const QString& name : QStringList{"out.csv", "out.html", "out.svg"}) {
        const QString fileName = dir.filePath(name);
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x')); // replaced whole, not overwritten in place
        old.close();
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        if (name.endsWith("csv")) {
            SummaryCsv(summaries, fileName);
            SummaryCsv(summaries, expected);
        } else if (name.endsWith("html")) {
            SummaryHtml(summaries, chart, AsOf, fileName);
            SummaryHtml(summaries, chart, AsOf, expected);
        } else {
            ChartSvg(chart, fileName);
            ChartSvg(chart, expected);
        }
        QFile written(fileName);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected.data());
    }
}

void SummaryExportsTest::fileThatCannotBeCreated()
{
    QTemporaryDir dir;
    const ChartGeometry chart = LayoutChart({}, DefaultChartSize);
    for (const QString& name : QStringList{"none/a.csv", "none/a.html", "none/a.svg"}) {
        const QString fileName = dir.filePath(name);
        try {
            if (name.endsWith("csv"))
                SummaryCsv({}, fileName);
            else if (name.endsWith("html"))
                SummaryHtml({}, chart, AsOf, fileName);
            else
                ChartSvg(chart, fileName);
            QFAIL("no error");
        } catch (const UserError& error) {
            const QString start = QStringLiteral("Cannot create file \"%1\". ")
                                      .arg(QDir::toNativeSeparators(fileName));
            QVERIFY2(error.Message().startsWith(start), qPrintable(error.Message()));
        }
    }
}

void SummaryExportsTest::escapeXml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("markup") << "<a href=\"x\">&</a>"
                            << "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;";
    QTest::newRow("controls") << QStringLiteral("a\x01"
                                                "b\tc\x1f")
                              << QStringLiteral("a\uFFFDb\tc\uFFFD");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QStringLiteral("\uFFFDx");
    QTest::newRow("pair kept") << QString::fromUtf8("😀") << QString::fromUtf8("😀");
    QTest::newRow("non-characters")
        << QString(QChar(0xFFFE)) + QChar(0xFFFF) << QStringLiteral("\uFFFD\uFFFD");
}

void SummaryExportsTest::escapeXml()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeXml(text), escaped);
}

QTEST_GUILESS_MAIN(SummaryExportsTest)
#include "tst_SummaryExports.moc"
