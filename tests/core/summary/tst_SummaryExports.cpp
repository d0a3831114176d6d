/*
 * Checks the summary exporters against exact expected output: SummaryCsv bytes per locale and
 * separator, formula-like keywords, channel-size columns in CSV and HTML, the SVG chart as an XML
 * reader sees it, writing to named files, the error for a file that cannot be created, and
 * EscapeXml. Summaries come from SummarizeKeywords over rows built by CellRows or a ResultsModel,
 * and charts come from LayoutChart. Output goes to a QBuffer and is compared with literal bytes or
 * with the file overload's output. Several tests set the default QLocale, because number, date and
 * separator formats follow it, and cleanup puts it back to C after each test.
 */
#include "SummaryTestSupport.h"

#include "core/UserError.h"
#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"
#include "core/table/ResultsModel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// QTest runs each private slot as a test; a slot with the _data suffix supplies the rows for the
// test of the same name.
class SummaryExportsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void csvBytes_data();
    void csvBytes();
    void csvKeywordsNeverFormulas();
    void channelFiguresInCsvAndHtml();
    void svgReadBack();
    void writeToFiles();
    void fileThatCannotBeCreated();
    void escapeXml_data();
    void escapeXml();
};

// Ten days after the 21 January upload dates used below, so each median age is 10 and views per
// day are views divided by 10.
static const QDate AsOf(2024, 1, 31);

// Tests change the default locale; restoring C here keeps one test's formats out of the next.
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
    // The expected CSV bears out these fields: keyword, views, two counts, In title flag, In
    // description flag, upload date, Results. The two piano rows merge into one summary with views
    // 1000 and 3000, median 2000; "never" gives drums no age.
    return CellRows({"piano \"grand\"; a,b|1000|10|5|Y|N|" + dateOf21January + "|250000",
                     "piano \"grand\"; a,b|3000|20|0|N|N|" + dateOf21January + "|250000",
                     "guitar|50|1|1|Y|Y|" + dateOf21January + "|12", "drums|70|0|0|N|N|never|0"});
}

// Every field is quoted and rows end in CRLF; for de_DE the "," between fields is swapped for ";".
static const QByteArray CsvHeader =
    "\"Keyword\",\"Videos\",\"Results\",\"Median views\",\"Median views per day\","
    "\"Median age (days)\",\"In title\",\"In description\",\"Engagement\",\"Score\","
    "\"Median subscribers\",\"Small channels\",\"Short videos\"\r\n";

void SummaryExportsTest::csvBytes_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QByteArray>("bytes");
    // piano: 2000 median views over 10 days gives 200 per day; D = log10(201)/4 = 0.5758, C = 0.5
    // × 50/100 + 0.5 × log10(250001)/7 = 0.6356, score round(100 × 0.5758 × (1 − 0.3178)) = 39.
    // guitar: 5 per day, both flags Y and Results 12 give 14. drums has no readable date, so its
    // per-day, age and score fields stay empty.
    QTest::newRow("en_US")
        << EnUs() << "1/21/24"
        << QByteArray("\xEF\xBB\xBF") + CsvHeader +
               "\"piano \"\"grand\"\"; a,b\",\"2\",\"250000\",\"2000\",\"200\","
               "\"10\",\"50\",\"0\",\"11\",\"39\",\"\",\"\",\"\"\r\n"
               "\"guitar\",\"1\",\"12\",\"50\",\"5\",\"10\",\"100\",\"100\","
               "\"40\",\"14\",\"\",\"\",\"\"\r\n"
               "\"drums\",\"1\",\"0\",\"70\",\"\",\"\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\"\r\n";
    // Same figures: only the separator and the date text passed to SmallRows differ, so the date
    // must be read in the default locale to give the same ages.
    QTest::newRow("de_DE")
        << DeDe() << "21.01.24"
        << QByteArray("\xEF\xBB\xBF") + QByteArray(CsvHeader).replace("\",\"", "\";\"") +
               "\"piano \"\"grand\"\"; a,b\";\"2\";\"250000\";\"2000\";\"200\";"
               "\"10\";\"50\";\"0\";\"11\";\"39\";\"\";\"\";\"\"\r\n"
               "\"guitar\";\"1\";\"12\";\"50\";\"5\";\"10\";\"100\";\"100\";"
               "\"40\";\"14\";\"\";\"\";\"\"\r\n"
               "\"drums\";\"1\";\"0\";\"70\";\"\";\"\";\"0\";\"0\";\"0\";\"\";\"\";\"\";\"\"\r\n";
}

void SummaryExportsTest::csvBytes()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QFETCH(QByteArray, bytes);
    // The header alone is needed for the empty export checked at the end.
    QByteArray header =
        locale == DeDe() ? QByteArray(CsvHeader).replace("\",\"", "\";\"") : CsvHeader;
#ifdef Q_OS_WIN
    // Windows takes the separator from the user's Region setting, whatever the program's locale
    // (tst_WindowsLayers changes the setting). Every field is quoted: a separator stands between
    // a closing and an opening quote.
    wchar_t setting[8] = {};
    // LOCALE_SLIST is the list separator; a return above 1 means at least one character besides
    // the terminator.
    QVERIFY(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, setting, 8) > 1);
    const QByteArray between = '"' + QString::fromWCharArray(setting).toUtf8() + '"';
    const QByteArray given = locale == DeDe() ? "\";\"" : "\",\"";
    bytes.replace(given, between);
    header.replace(given, between);
#endif
    // No separator is passed to SummaryCsv here, so the output takes its separator from the
    // default locale set on this line.
    QLocale::setDefault(locale);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SummaryCsv(SummarizeKeywords(SmallRows(date), AsOf), buffer);
    QCOMPARE(buffer.data(), bytes);

    QBuffer empty;
    empty.open(QIODevice::WriteOnly);
    // An empty summary list still writes the byte order mark and the header.
    SummaryCsv({}, empty);
    QCOMPARE(empty.data(), QByteArray("\xEF\xBB\xBF") + header);
}

// What a reader of the SVG sees, in the form the Python script below prints: the root's tag
// ("{namespace}name") and width, per group of class "point" its first title's, circle's and
// text's facts, the number of script elements, and every text element's text (up to its first
// child, null when empty, as Python's ElementTree gives them).
static QJsonObject ReadSvg(const QByteArray& bytes)
{
    const QString svgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
    // One entry per element still open; open.last() is the innermost, so parent checks look only
    // at direct children, as ElementTree's find does.
    struct Open
    {
        QString name;
        QString text;
        // Once a child starts, later characters are tail text in ElementTree and are not part of
        // this element's text.
        bool childSeen = false;
        bool point = false;
        qsizetype pointIndex = 0; // in document order, as the groups start
        QJsonObject facts;
        bool circleSeen = false;
        bool textSeen = false;
        bool titleSeen = false;
    };
    // ElementTree gives None for an element with no text, so an empty text becomes null.
    const auto value = [](const QString& text) {
        return text.isEmpty() ? QJsonValue() : QJsonValue(text);
    };
    QJsonObject svg;
    QJsonArray points;
    QJsonArray texts;
    int scripts = 0;
    QList<Open> open;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The name as Python gives it: with its namespace unless it is the SVG one.
            const QString qualified =
                u'{' + xml.namespaceUri().toString() + u'}' + xml.name().toString();
            const QString name =
                xml.namespaceUri() == svgNamespace ? xml.name().toString() : qualified;
            const QXmlStreamAttributes attributes = xml.attributes();
            // The first element is the root; Python prints its tag with the namespace in braces,
            // even for SVG.
            if (open.isEmpty()) {
                svg["tag"] = qualified;
                svg["width"] = attributes.value("width").toString();
            } else {
                Open& parent = open.last();
                parent.childSeen = true;
                // Only the first circle child of a point counts, as g.find returns the first
                // match.
                if (parent.point && name == QLatin1String("circle") && !parent.circleSeen) {
                    parent.circleSeen = true;
                    parent.facts["cx"] = attributes.value("cx").toDouble();
                    parent.facts["cy"] = attributes.value("cy").toDouble();
                    parent.facts["fill"] = attributes.value("fill").toString();
                }
            }
            // A script element in another namespace has a braced name and is not counted, matching
            // the namespaced findall.
            scripts += name == QLatin1String("script");
            Open element;
            element.name = name;
            element.point =
                name == QLatin1String("g") && attributes.value("class") == QLatin1String("point");
            if (element.point) {
                // label stays null when the group has no text child, as in the Python dict.
                element.facts["label"] = QJsonValue();
                // The slot is reserved at the start tag so points keep the order in which groups
                // open, though their facts are filled in at the end tag.
                element.pointIndex = points.size();
                points.append(QJsonObject());
            }
            open.append(element);
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.isEmpty() && !open.last().childSeen)
                open.last().text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            // The text of text and title elements is complete only at their end tag, so they are
            // recorded here rather than at the start tag.
            const Open element = open.takeLast();
            if (element.name == QLatin1String("text"))
                texts.append(value(element.text));
            if (element.point)
                points[element.pointIndex] = element.facts;
            if (!open.isEmpty() && open.last().point) {
                Open& parent = open.last();
                if (element.name == QLatin1String("text") && !parent.textSeen) {
                    parent.textSeen = true;
                    parent.facts["label"] = value(element.text);
                } else if (element.name == QLatin1String("title") && !parent.titleSeen) {
                    parent.titleSeen = true;
                    parent.facts["title"] = value(element.text);
                }
            }
            break;
        }
        default:
            break;
        }
    }
    // A parse error replaces the whole result, so the comparisons below fail and show the reader's
    // message.
    if (xml.hasError())
        return {{"error", xml.errorString()}};
    svg["points"] = points;
    svg["scripts"] = scripts;
    svg["texts"] = texts;
    return svg;
}

#ifndef Q_OS_WIN
static QByteArray RunPython(const QString& script, const QStringList& arguments)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        qFatal("python3 is missing");
    QProcess process;
    // -c runs the script given as an argument; the arguments after it reach the script as
    // sys.argv[1] onward.
    process.start(python, QStringList{"-c", script} + arguments);
    // Closing stdin keeps a script that reads input from waiting for it.
    process.closeWriteChannel();
    // A run longer than 60 seconds or a non-zero exit stops the whole test binary and prints
    // Python's stderr.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("python3 failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}
#endif

void SummaryExportsTest::csvKeywordsNeverFormulas()
{
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(
        CellRows({"=2+5|70|0|0|N|N|never|0", "@cmd|70|0|0|N|N|never|0", "-1|70|0|0|N|N|never|0"}),
        AsOf);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The separator is passed here, so the bytes do not depend on the locale. Keywords starting
    // with = or @ get a leading apostrophe, while -1 is written unchanged.
    SummaryCsv(summaries, buffer, QStringLiteral(","));
    QCOMPARE(buffer.data(),
             QByteArray("\xEF\xBB\xBF") + CsvHeader +
                 "\"'=2+5\",\"1\",\"0\",\"70\",\"\",\"\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\"\r\n"
                 "\"'@cmd\",\"1\",\"0\",\"70\",\"\",\"\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\"\r\n"
                 "\"-1\",\"1\",\"0\",\"70\",\"\",\"\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\"\r\n");
}

// piano: channels of 5,000 (a 60-second video) and 20,000 subscribers (600 seconds); drums: a row
// as from a project file. Both have 1,000 views uploaded "1/21/24" and Results 999.
static void AddChannelRows(ResultsModel& model)
{
    // Ranks follow the row count, 1, 2, 3; only the keyword and the extras differ between rows.
    const auto add = [&](const QString& keyword, const RowExtras& extras) {
        auto record = std::make_unique<VideoRecord>();
        record->rank = model.RowCount() + 1;
        record->keyword = keyword;
        record->title = QStringLiteral("video");
        record->viewCount = 1000;
        record->uploaded = QStringLiteral("1/21/24");
        record->totalResults = 999;
        model.AddResultRow(std::move(record), extras);
    };
    RowExtras small;
    small.channelId = QStringLiteral("A");
    small.durationSeconds = 60;
    RowExtras big;
    big.channelId = QStringLiteral("B");
    big.durationSeconds = 600;
    add(QStringLiteral("piano"), small);
    add(QStringLiteral("piano"), big);
    // No channel id and no duration, as in a row loaded from a project file.
    add(QStringLiteral("drums"), {});
    // Subscriber counts attach by channel id after the rows are added; piano's median of 5000 and
    // 20000 is 12500.
    model.AddChannelSizes({{QStringLiteral("A"), int64_t(5000)}, {QStringLiteral("B"), 20000}});
}

void SummaryExportsTest::channelFiguresInCsvAndHtml()
{
    QLocale::setDefault(EnUs());
    ResultsModel model;
    AddChannelRows(model);
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(model, AsOf);
    // D = log10(101) / 4 = 0.501080 for both.
    // piano: median 12,500, small 1 of 2, short 1 of 2;
    //   C = (0 + 3/7 + log10(12501) / 7) / 3 = (0.428571 + 0.585278) / 3 = 0.337950,
    //   score 100 x 0.501080 x (1 - 0.168975) = 41.6.
    // drums: C = 0.5 x 3/7 = 0.214286, score 100 x 0.501080 x (1 - 0.107143) = 44.7.
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    SummaryCsv(summaries, csv, QStringLiteral(","));
    // The scores 41.6 and 44.7 are printed rounded as 42 and 45. Piano shows 50 for one small
    // channel and one short video out of two. Drums has no subscriber data, so its last three
    // fields stay empty.
    QCOMPARE(csv.data(), QByteArray("\xEF\xBB\xBF") + CsvHeader +
                             "\"piano\",\"2\",\"999\",\"1000\",\"100\",\"10\",\"0\",\"0\",\"0\","
                             "\"42\",\"12500\",\"50\",\"50\"\r\n"
                             "\"drums\",\"1\",\"999\",\"1000\",\"100\",\"10\",\"0\",\"0\",\"0\","
                             "\"45\",\"\",\"\",\"\"\r\n");

    QBuffer html;
    html.open(QIODevice::WriteOnly);
    // The chart is laid out from the same summaries, so its points carry the same scores as the
    // table.
    SummaryHtml(summaries, LayoutChart(summaries, DefaultChartSize), AsOf, html);
    const QString page = QString::fromUtf8(html.data());
    // Both competition formulas, then the score.
    QVERIFY(page.contains(
        QStringLiteral("<p>As of 1/31/24. Score from 0 to 100:<br>\r\n"
                       "Demand D = min(1, log10(1 + median views per day) / 4)<br>"
                       "Competition C = 0.5 \u00D7 In title / 100 + 0.5 \u00D7 min(1, log10(1 + "
                       "Results) / 7)<br>"
                       "With median subscribers: C = (1/3) \u00D7 In title / 100 + (1/3) \u00D7 "
                       "min(1, log10(1 + Results) / 7) + (1/3) \u00D7 min(1, log10(1 + median "
                       "subscribers) / 7)<br>"
                       "Score = round(100 \u00D7 D \u00D7 (1 \u2212 0.5 \u00D7 C))</p>\r\n")));
    QVERIFY(page.contains(QStringLiteral("<th>Score</th><th>Median subscribers</th><th>Small "
                                         "channels</th><th>Short videos</th></tr>\r\n")));
    QVERIFY(page.contains(
        QStringLiteral("<td class=\"number\">42</td><td class=\"number\">12500</td><td "
                       "class=\"number\">50</td><td class=\"number\">50</td></tr>\r\n")));
    QVERIFY(
        page.contains(QStringLiteral("<td class=\"number\">45</td><td class=\"number\"></td><td "
                                     "class=\"number\"></td><td class=\"number\"></td></tr>\r\n")));
    // The chart places each keyword by the competition its score took.
    QVERIFY(page.contains(QStringLiteral("piano: Score 42, Demand 0.50, Competition 0.34")));
    QVERIFY(page.contains(QStringLiteral("drums: Score 45, Demand 0.50, Competition 0.21")));
}

void SummaryExportsTest::svgReadBack()
{
    QLocale::setDefault(EnUs());
    const std::vector<KeywordSummary> summaries = TrickyKeywords(AsOf);
    const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
    QTemporaryDir dir;
    const QString fileName = dir.filePath("chart.svg");
    ChartSvg(chart, fileName);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject svg = ReadSvg(bytes);
#ifndef Q_OS_WIN
    // Python's XML reader sees the same (a Windows run under Wine has no Python).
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
    // Both sides go through QJsonDocument, whose objects sort their keys, so Python's key order
    // and spacing do not matter.
    QCOMPARE(QJsonDocument(svg).toJson(), QJsonDocument::fromJson(json).toJson());
#endif
    QCOMPARE(svg["tag"].toString(), QStringLiteral("{http://www.w3.org/2000/svg}svg"));
    QCOMPARE(svg["width"].toString(), QStringLiteral("820"));
    QCOMPARE(svg["scripts"].toInt(), 0);
    const QJsonArray points = svg["points"].toArray();
    // One labelled point per keyword with a score; the undated keyword has none.
    QCOMPARE(points.size(), qsizetype(summaries.size()) - 1);
    // The i-th point, summary and chart point are taken to be the same keyword, so the SVG must
    // keep the chart's order.
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QJsonObject point = points[i].toObject();
        QString keyword = summaries[size_t(i)].keyword;
        // The BEL is left out.
        keyword.remove(QChar(7));
        QVERIFY2(point["title"].toString().startsWith(keyword + ": Score "),
                 qPrintable(point["title"].toString()));
        QCOMPARE(point["label"].toString(), keyword);
        // The SVG keeps coordinates to two decimals; a centre x of 123.456 would read back as
        // 123.46.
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

    // The XML declaration and the root element are separated by a single newline.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    // Markup in keywords must arrive escaped, never as an element.
    QVERIFY(!bytes.contains("<b>"));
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
        // A leftover tail from the 100000-byte file would make the lengths differ.
        QCOMPARE(written.readAll(), expected.data());
    }
}

void SummaryExportsTest::fileThatCannotBeCreated()
{
    QTemporaryDir dir;
    // A chart with no summaries is enough, because the failure comes from the path.
    const ChartGeometry chart = LayoutChart({}, DefaultChartSize);
    // The directory none is never created inside the new temporary directory, so opening each file
    // fails.
    for (const QString& name : QStringList{"none/a.csv", "none/a.html", "none/a.svg"}) {
        const QString fileName = dir.filePath(name);
        try {
            if (name.endsWith("csv"))
                SummaryCsv({}, fileName);
            else if (name.endsWith("html"))
                SummaryHtml({}, chart, AsOf, fileName);
            else
                ChartSvg(chart, fileName);
            // Reached only when the exporter returned without throwing.
            QFAIL("no error");
        } catch (const UserError& error) {
            // Only the start of the message is compared, and the path in it uses the platform's
            // separators.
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
    // The literal is split so that \x01 is not read together with the b after it as one
    // hexadecimal escape. Characters 0x01 and 0x1f are dropped, and the tab is kept.
    QTest::newRow("controls") << QStringLiteral("a\x01"
                                                "b\tc\x1f")
                              << QStringLiteral("ab\tc");
    // A high surrogate with no low surrogate after it becomes U+FFFD.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QStringLiteral("\uFFFDx");
    QTest::newRow("pair kept") << QString::fromUtf8("😀") << QString::fromUtf8("😀");
    // U+FFFE and U+FFFF are not allowed as XML characters, and each becomes U+FFFD.
    QTest::newRow("non-characters")
        << QString(QChar(0xFFFE)) + QChar(0xFFFF) << QStringLiteral("\uFFFD\uFFFD");
}

void SummaryExportsTest::escapeXml()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeXml(text), escaped);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(SummaryExportsTest)
#include "tst_SummaryExports.moc"
