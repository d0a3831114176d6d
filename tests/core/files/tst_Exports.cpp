/*
 * Checks the results table's CSV and HTML exports byte for byte, and by reading them back with
 * independent parsers. FillSmallTable gives the byte tests a two-row model with quotes, an
 * ampersand and angle brackets. ExpectedCells derives from any model the cells a reader should
 * find. The tests' own ReadCsv is held to those cells, and off Windows so are Python's csv module
 * and a headless Chromium's DOM, both run through RunPython. Further tests cover the separator
 * taken from the locale, counts past 32 bits, CSV cells that would start a formula, replacing an
 * existing file, and the error when a file cannot be created or the disk is full.
 */
#include "CsvReader.h"
#include "FileTestSupport.h"
#include "FullDisk.h"

#include "core/UserError.h"
#include "core/files/Exports.h"
#include "core/files/ProjectFile.h"
#include "core/files/TextFile.h"
#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"
#include "core/table/WatchPage.h"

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

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

class ExportsTest : public QObject
{
    Q_OBJECT

private slots:
    void csvBytes_data();
    void csvBytes();
    void htmlBytes_data();
    void htmlBytes();
    void countsBeyond32BitsInFull();
    void csvSeparatorFollowsLocale_data();
    void csvSeparatorFollowsLocale();
    void csvReadBack_data();
    void csvReadBack();
    void htmlInBrowser();
    void exportToFiles();
    void fileThatCannotBeCreated();
    void csvField_data();
    void csvField();
    void csvCellsNeverFormulas();
    void everyWriterFailsOnFullDisk_data();
    void everyWriterFailsOnFullDisk();
};

// Two rows: quotes, an ampersand and angle brackets in texts and in an id.
static void FillSmallTable(ResultsModel& model)
{
    // The title holds a comma and quotes, and the description holds the keyword in other case; the
    // expected rows show In Title N and In Description Y, so that match ignores case.
    auto first = MakeRecord(1, "alpha", "abc_1", "Say \"hi\", ok", 1234, "about ALPHA");
    first->uploaded = "3/4/21";
    first->likeCount = "56";
    // A negative count is written as it is, "-3", in both exports.
    first->commentCount = -3;
    first->totalResults = 1000000;
    model.AddResultRow(std::move(first));
    // The id's quote, ampersand and brackets end up inside the link. The fields left unset show as
    // empty Uploaded and Likes cells, and as 0 for the counts.
    model.AddResultRow(MakeRecord(2, "x&y<z>", "q\"&<>", "Beta"));
}

// Every caption is quoted and the line ends in CRLF; other tests derive their headers from it by
// swapping the "," between fields.
static const QByteArray CsvHeader = "\"#\",\"Keyword\",\"Link\",\"Title\",\"In Title\","
                                    "\"In Description\",\"Uploaded\",\"Views\",\"Likes\","
                                    "\"Comments\",\"Results\"\r\n";

void ExportsTest::csvBytes_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("bytes");
    // An empty model still gets the UTF-8 byte-order mark and the header.
    QTest::newRow("empty table") << false << "," << QByteArray("\xEF\xBB\xBF") + CsvHeader;
    QTest::newRow("two rows, inner quotes doubled")
        << true << ","
        << QByteArray("\xEF\xBB\xBF") + CsvHeader +
               "\"1\",\"alpha\",\"http://www.youtube.com/watch?v=abc_1\",\"Say \"\"hi\"\", ok\","
               "\"N\",\"Y\",\"3/4/21\",\"1234\",\"56\",\"-3\",\"1000000\"\r\n"
               "\"2\",\"x&y<z>\",\"http://www.youtube.com/watch?v=q\"\"&<>\",\"Beta\",\"N\","
               "\"N\",\"\",\"0\",\"\",\"0\",\"0\"\r\n";
    // A two-character separator goes between fields whole, header included, while the ", " inside
    // the quoted title stays part of that cell.
    QTest::newRow("separator used whole")
        << true << "; "
        << QByteArray("\xEF\xBB\xBF") + QByteArray(CsvHeader).replace("\",\"", "\"; \"") +
               "\"1\"; \"alpha\"; \"http://www.youtube.com/watch?v=abc_1\"; \"Say \"\"hi\"\", "
               "ok\"; \"N\"; \"Y\"; \"3/4/21\"; \"1234\"; \"56\"; \"-3\"; \"1000000\"\r\n"
               "\"2\"; \"x&y<z>\"; \"http://www.youtube.com/watch?v=q\"\"&<>\"; \"Beta\"; "
               "\"N\"; \"N\"; \"\"; \"0\"; \"\"; \"0\"; \"0\"\r\n";
}

void ExportsTest::csvBytes()
{
    QFETCH(bool, rows);
    QFETCH(QString, separator);
    QFETCH(QByteArray, bytes);
    ResultsModel model;
    if (rows)
        FillSmallTable(model);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExportToCSV(model, buffer, separator);
    QCOMPARE(buffer.data(), bytes);
}

// The report's fixed opening: the byte-order mark, the head with its style, and the shaded caption
// row.
static const QByteArray HtmlStart =
    "\xEF\xBB\xBF"
    "<html><head><title>Korvelo Report</title>\r\n"
    "<style type=\"text/css\">td {font-family:\"Verdana\", Verdana, sans serif; font-size: "
    "10pt;}</style>\r\n"
    "</head><body>\r\n"
    "<center><h1>Korvelo Report</h1></center>\r\n"
    "<table align=\"center\">\r\n"
    "<tr bgcolor=\"#f5f5f5\"><td>#</td><td>Keyword</td><td>Link</td><td>Title</td><td>In "
    "Title</td><td>In Description</td><td>Uploaded</td><td>Views</td><td>Likes</td>"
    "<td>Comments</td><td>Results</td></tr>\r\n";
static const QByteArray HtmlEnd = "</table>\r\n</body></html>\r\n";

void ExportsTest::htmlBytes_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty table") << false << HtmlStart + HtmlEnd;
    // Texts and the id are escaped as entities, the id also inside the href attribute; each data
    // row's link text is View.
    QTest::newRow("two rows, texts escaped")
        << true
        << HtmlStart +
               "<tr><td>1</td><td>alpha</td><td><a "
               "href=\"http://www.youtube.com/watch?v=abc_1\">View</a></td><td>Say "
               "&quot;hi&quot;, ok</td><td>N</td><td>Y</td><td>3/4/21</td><td>1234</td>"
               "<td>56</td><td>-3</td><td>1000000</td></tr>\r\n"
               "<tr><td>2</td><td>x&amp;y&lt;z&gt;</td><td><a "
               "href=\"http://www.youtube.com/watch?v=q&quot;&amp;&lt;&gt;\">View</a></td>"
               "<td>Beta</td><td>N</td><td>N</td><td></td><td>0</td><td></td><td>0</td>"
               "<td>0</td></tr>\r\n" +
               HtmlEnd;
}

void ExportsTest::htmlBytes()
{
    QFETCH(bool, rows);
    QFETCH(QByteArray, bytes);
    ResultsModel model;
    if (rows)
        FillSmallTable(model);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExportToHTML(model, buffer);
    QCOMPARE(buffer.data(), bytes);
    // HtmlStart has six CRLF and HtmlEnd two, so an empty report is exactly 8 lines.
    if (!rows)
        QCOMPARE(buffer.data().count("\r\n"), 8);
}

// 3000000000 is past the largest 32-bit signed value, and 4294967296 is 2^32, which a 32-bit count
// would wrap to 0; both must come out in full.
void ExportsTest::countsBeyond32BitsInFull()
{
    ResultsModel model;
    auto record = MakeRecord(1, "k", "id", "T", 3000000000LL);
    record->commentCount = 4294967296LL;
    model.AddResultRow(std::move(record));

    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ExportToCSV(model, csv, ",");
    // The row's tail is Views, Likes (unset, so empty), Comments and Results.
    QVERIFY2(csv.data().endsWith("\"3000000000\",\"\",\"4294967296\",\"0\"\r\n"),
             csv.data().constData());

    QBuffer html;
    html.open(QIODevice::WriteOnly);
    ExportToHTML(model, html);
    QVERIFY2(html.data().contains("<td>3000000000</td><td></td><td>4294967296</td><td>0</td>"),
             html.data().constData());
}

void ExportsTest::csvSeparatorFollowsLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("separator");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << ";";
    QTest::newRow("fr_FR") << QLocale(QLocale::French, QLocale::France) << ";";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << ",";
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << ",";
}

void ExportsTest::csvSeparatorFollowsLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, separator);
#ifdef Q_OS_WIN
    // Windows takes it from the user's Region setting, whatever the program's locale
    // (tst_WindowsLayers changes the setting).
    wchar_t setting[8] = {};
    // GetLocaleInfoEx counts the terminating null, so a result above 1 means at least one
    // character; on Windows this replaces the data column's separator.
    QVERIFY(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, setting, 8) > 1);
    separator = QString::fromWCharArray(setting);
#endif
    // The default locale is saved before it changes and restored right after the export, so later
    // tests start from the same locale.
    const QLocale previous;
    QLocale::setDefault(locale);
    ResultsModel model;
    model.AddResultRow(MakeRecord(1, "k", "id", "t"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // No separator is passed, so the export chooses it.
    ExportToCSV(model, buffer);
    QLocale::setDefault(previous);
    // mid(3) drops the byte-order mark; splitting on LF leaves the header, the row and the empty
    // piece after the last line end, 3 in all.
    const QList<QByteArray> lines = buffer.data().mid(3).split('\n');
    QCOMPARE(lines.size(), 3);
    // Each split line keeps its CR, so only the LF is chopped from the expected header.
    QCOMPARE(lines[0],
             QByteArray(CsvHeader).replace("\",\"", "\"" + separator.toUtf8() + "\"").chopped(1));
    // Eleven columns need 10 separators between them.
    QCOMPARE(lines[1].count(separator.toUtf8()), 10);
    // The row ends with a quoted cell followed by the CR.
    QVERIFY(lines[1].endsWith("\"\r"));
}

static QStringList HeaderCaptions()
{
    // Captions come from the column table, read as Latin-1.
    QStringList captions;
    for (const ResultColumnInfo& column : ResultColumns())
        captions.append(QString::fromLatin1(column.caption));
    return captions;
}

// The cells a reader of either export should see: captions, then per row its cells with the
// watch-page address in the Link column.
static QList<QStringList> ExpectedCells(const ResultsModel& model, bool linkAsAddress)
{
    QList<QStringList> rows{HeaderCaptions()};
    for (int i = 0; i < model.RowCount(); ++i) {
        QStringList cells;
        for (const QString& cell : model.Row(i).cells)
            cells.append(cell);
        // The CSV carries the watch-page address as the Link cell's text; the browser check passes
        // false and compares each href on its own.
        if (linkAsAddress)
            cells[ColumnLink] = WatchPageAddress(model.Row(i).record->id);
        rows.append(cells);
    }
    return rows;
}

// Turns a JSON array of string arrays into rows; a cell that is not a string becomes an empty
// string.
static QList<QStringList> ToRows(const QJsonArray& array)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : array) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

#ifndef Q_OS_WIN
// Runs a Python script given with -c, feeds it the input on standard input and returns its
// standard output. A missing python3, a nonzero exit or a run over 60 seconds stops the whole test
// program with qFatal.
static QByteArray RunPython(const QString& script, const QStringList& arguments,
                            const QByteArray& input = {})
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        qFatal("python3 is missing");
    QProcess process;
    process.start(python, QStringList{"-c", script} + arguments);
    if (!input.isEmpty())
        process.write(input);
    // The write channel is closed even with no input, so a script reading standard input sees its
    // end instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("python3 failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}
#endif

void ExportsTest::csvReadBack_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow(",") << ",";
    QTest::newRow(";") << ";";
    QTest::newRow("tab") << "\t";
}

void ExportsTest::csvReadBack()
{
    QFETCH(QString, separator);
    ResultsModel model;
    // Each title stresses the quoting: inner quotes, quotes at both ends, all three separators in
    // one cell, LF and CRLF inside a cell, blanks at the edges, text outside Latin-1 with a
    // character beyond the BMP, and an empty title.
    const QStringList titles{
        "Say \"hi\"",
        "\"quoted\" at both ends\"",
        "a, b; c\td",
        "two\nlines",
        "windows\r\nbreak",
        " blanks around ",
        QString::fromUtf8("日本 café 😀 €"),
        "",
    };
    // Keywords alternate between "k;w" and "k,\"w\"", so separators and quotes also fill that
    // column; row 1 gets an empty id, and views run -2000, -1000, 0, 1000 and up.
    for (int i = 0; i < titles.size(); ++i)
        model.AddResultRow(MakeRecord(i + 1, i % 2 ? "k,\"w\"" : "k;w",
                                      i ? "id" + QString::number(i) : "", titles[i],
                                      i * 1000 - 2000));
    QTemporaryDir dir;
    const QString fileName = dir.filePath("table.csv");
    ExportToCSV(model, fileName, separator);
    const QList<QStringList> expected = ExpectedCells(model, true);

    // A strict reader of the tests' own, and on Linux also Python's csv module (a Windows run
    // under Wine has no Python).
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QStringList> rows;
    // A false result fails the test before the cells are compared.
    QVERIFY(ReadCsv(file.readAll(), separator, rows));
    QCOMPARE(rows, expected);
#ifndef Q_OS_WIN
    // utf-8-sig drops the byte-order mark, and newline='' hands the line breaks inside quoted
    // cells to the reader unchanged. strict=True makes bad quoting an error, which RunPython turns
    // into qFatal.
    const QByteArray json = RunPython(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))\n",
        {fileName, separator});
    QCOMPARE(ToRows(QJsonDocument::fromJson(json).array()), expected);
#endif
}

void ExportsTest::htmlInBrowser()
{
#ifdef Q_OS_WIN
    QSKIP("opens the report in the build machine's Chromium, which a Windows program cannot start");
#else
    const QString chromium = QStandardPaths::findExecutable("chromium");
    QVERIFY2(!chromium.isEmpty(), "chromium is missing: run scripts/install-deps.sh");

    ResultsModel model;
    // Markup and a script in the title must arrive as text: the checks below find no b or script
    // element.
    model.AddResultRow(MakeRecord(1, "tag", "vid_A-1", "<b>bold</b> & <script>x()</script>", 5));
    // An empty id and a negative view count; the third row adds non-ASCII text and an emoji.
    model.AddResultRow(MakeRecord(2, "k\"q\"", "", "Quote \" and > sign", -1));
    model.AddResultRow(MakeRecord(3, QString::fromUtf8("café"), "z", QString::fromUtf8("日本 😀")));
    QTemporaryDir dir;
    const QString fileName = dir.filePath("report.html");
    ExportToHTML(model, fileName);

    QProcess browser;
    // The profile in the temporary directory and the disabled background services keep the run to
    // the one page; --dump-dom prints the page's DOM on standard output once it is loaded.
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                             "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync",
                             "--user-data-dir=" + dir.filePath("profile"), "--dump-dom",
                             QUrl::fromLocalFile(fileName).toString()});
    QVERIFY2(browser.waitForFinished(120000), "chromium did not finish");
    QCOMPARE(browser.exitCode(), 0);
    const QByteArray dom = browser.readAllStandardOutput();
    QVERIFY2(dom.contains("Korvelo Report"), dom.constData());

    // The browser's DOM, read back: every element's tag, each table row's cell texts and link.
    const QByteArray json =
        RunPython("import json, sys\n"
                  "from html.parser import HTMLParser\n"
                  "class P(HTMLParser):\n"
                  "    def __init__(s):\n"
                  "        super().__init__(); s.tags=[]; s.rows=[]; s.links=[]; s.cell=None\n"
                  "    def handle_starttag(s, tag, attrs):\n"
                  "        s.tags.append(tag)\n"
                  "        if tag == 'tr': s.rows.append([]); s.links.append(None)\n"
                  "        if tag == 'td': s.cell = ''\n"
                  "        if tag == 'a': s.links[-1] = dict(attrs).get('href')\n"
                  "    def handle_endtag(s, tag):\n"
                  "        if tag == 'td': s.rows[-1].append(s.cell); s.cell = None\n"
                  "    def handle_data(s, data):\n"
                  "        if s.cell is not None: s.cell += data\n"
                  "p = P(); p.feed(sys.stdin.read())\n"
                  "print(json.dumps({'tags': p.tags, 'rows': p.rows, 'links': p.links}))\n",
                  {}, dom);
    const QJsonObject page = QJsonDocument::fromJson(json).object();
    QStringList tags;
    for (const QJsonValue& tag : page["tags"].toArray())
        tags.append(tag.toString());
    // One table, a row per record plus the caption row, and one link per data row.
    QCOMPARE(tags.count("table"), 1);
    QCOMPARE(tags.count("tr"), model.RowCount() + 1);
    QCOMPARE(tags.count("a"), model.RowCount());
    QCOMPARE(tags.count("b"), 0);
    QCOMPARE(tags.count("script"), 0);
    QCOMPARE(ToRows(page["rows"].toArray()), ExpectedCells(model, false));
    const QJsonArray links = page["links"].toArray();
    // The caption row has no a element, so its link stays null and the data rows' links start at
    // index 1.
    QVERIFY(links[0].isNull());
    for (int i = 0; i < model.RowCount(); ++i)
        QCOMPARE(links[i + 1].toString(), WatchPageAddress(model.Row(i).record->id));
#endif
}

void ExportsTest::exportToFiles()
{
    ResultsModel model;
    FillSmallTable(model);
    QTemporaryDir dir;
    for (const QString& name : QStringList{"out.csv", "out.html"}) {
        const QString fileName = dir.filePath(name);
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x')); // replaced whole, not overwritten in place
        old.close();
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        // Both the file and the device overloads run, and the file must end up identical to the
        // buffer, so none of the 100000 x's may remain.
        if (name.endsWith("csv")) {
            ExportToCSV(model, fileName, ",");
            ExportToCSV(model, expected, ",");
        } else {
            ExportToHTML(model, fileName);
            ExportToHTML(model, expected);
        }
        QFile written(fileName);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected.data());
    }
}

void ExportsTest::fileThatCannotBeCreated()
{
    QTemporaryDir dir;
    ResultsModel model;
    // The directory none is never created, so opening either file fails.
    for (const QString& name : QStringList{"none/a.csv", "none/a.html"}) {
        const QString fileName = dir.filePath(name);
        try {
            if (name.endsWith("csv"))
                ExportToCSV(model, fileName);
            else
                ExportToHTML(model, fileName);
            QFAIL("no error");
        } catch (const UserError& error) {
            // The message names the path with native separators and must go on past this start
            // with a reason.
            const QString start = QStringLiteral("Cannot create file \"%1\". ")
                                      .arg(QDir::toNativeSeparators(fileName));
            QVERIFY2(error.Message().startsWith(start), qPrintable(error.Message()));
            QVERIFY(error.Message().size() > start.size());
        }
    }
}

// Cells starting with =, +, -, @, tab or CR get an apostrophe inside the quotes, except text that
// is a whole signed number. A lone sign, a number followed by text and two signs still get the
// apostrophe, while a blank first or such a character later in the text leaves the cell as it is.
void ExportsTest::csvField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Beta"
                           << "\"Beta\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
    QTest::newRow("formula") << "=HYPERLINK(\"http://x.test\",\"a\")"
                             << "\"'=HYPERLINK(\"\"http://x.test\"\",\"\"a\"\")\"";
    QTest::newRow("plus") << "+cmd|' /C calc'!A0"
                          << "\"'+cmd|' /C calc'!A0\"";
    QTest::newRow("minus") << "-2+3"
                           << "\"'-2+3\"";
    QTest::newRow("at") << "@SUM(A1:A9)"
                        << "\"'@SUM(A1:A9)\"";
    QTest::newRow("tab") << "\t=1"
                         << "\"'\t=1\"";
    QTest::newRow("carriage return") << "\r=1"
                                     << "\"'\r=1\"";
    QTest::newRow("sign alone") << "-"
                                << "\"'-\"";
    QTest::newRow("number, then more") << "-5 apples"
                                       << "\"'-5 apples\"";
    QTest::newRow("two signs") << "+-3"
                               << "\"'+-3\"";
    QTest::newRow("negative number") << "-5"
                                     << "\"-5\"";
    QTest::newRow("signed number") << "+3"
                                   << "\"+3\"";
    QTest::newRow("negative decimal") << "-1.25"
                                      << "\"-1.25\"";
    QTest::newRow("not at the start") << "a=1+2"
                                      << "\"a=1+2\"";
    QTest::newRow("blank first") << " =1"
                                 << "\" =1\"";
}

void ExportsTest::csvField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QString line = QStringLiteral("x,");
    // The field is appended to a line that already holds text, which must stay in front of it.
    AppendCsvField(line, text);
    QCOMPARE(line, "x," + field);
}

void ExportsTest::csvCellsNeverFormulas()
{
    ResultsModel model;
    // The keyword and title would start formulas and get the apostrophe. Views -5, likes "-3" and
    // uploaded "+1" are whole signed numbers and stay as they are. The description "@d" has no
    // column, and In Description is N since it lacks the keyword.
    auto record = MakeRecord(1, "=1+1", "id1", "=HYPERLINK(\"http://x.test\")", -5, "@d");
    record->likeCount = "-3";
    record->commentCount = 7;
    record->uploaded = "+1";
    model.AddResultRow(std::move(record));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ExportToCSV(model, buffer, ",");
    QCOMPARE(buffer.data(),
             QByteArray("\xEF\xBB\xBF") + CsvHeader +
                 "\"1\",\"'=1+1\",\"http://www.youtube.com/watch?v=id1\","
                 "\"'=HYPERLINK(\"\"http://x.test\"\")\",\"N\",\"N\",\"+1\",\"-5\",\"-3\","
                 "\"7\",\"0\"\r\n");
}

void ExportsTest::everyWriterFailsOnFullDisk_data()
{
    QTest::addColumn<QString>("name");
    // One row per writer under test: the project file, the two table exports, the summary's CSV
    // and HTML, and its SVG chart.
    for (const char* name : {"project.kvo", "results.csv", "results.html", "summary.csv",
                             "summary.html", "summary.svg"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void ExportsTest::everyWriterFailsOnFullDisk()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a small file system or a file-size limit of Unix");
#else
    QFETCH(QString, name);
    ResultsModel model;
    FillSmallTable(model);
    // A fixed date keeps the summaries independent of the day the test runs.
    const QDate asOf(2024, 1, 31);
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(model, asOf);
    const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
    // Picks the writer by the row's name; a name not matched above, here summary.svg, writes the
    // chart SVG.
    const auto save = [&](const QString& fileName) {
        if (name == "project.kvo")
            SaveProject({"alpha"}, model, fileName);
        else if (name == "results.csv")
            ExportToCSV(model, fileName);
        else if (name == "results.html")
            ExportToHTML(model, fileName);
        else if (name == "summary.csv")
            SummaryCsv(summaries, fileName);
        else if (name == "summary.html")
            SummaryHtml(summaries, chart, asOf, fileName);
        else
            ChartSvg(chart, fileName);
    };

    QTemporaryDir dir;
    const QString fileName = dir.filePath(name);
    // Where no file system of its own can be made, a file-size limit of 0 refuses every byte.
    FullDisk disk(dir.path());
    // A file with known contents is there first; after the failed save it must still hold them, so
    // no writer may cut the target short before its write succeeds.
    const QByteArray before("previous");
    {
        QFile previous(fileName);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        QCOMPARE(previous.write(before), before.size());
    }
    // When its own file system is mounted it is filled before saving; otherwise the size limit
    // below is used.
    if (disk.IsMounted())
        QVERIFY(disk.Fill());
    QString message;
    {
        // The limit is held only within this block, around the save.
        std::unique_ptr<FileSizeLimit> limit;
        if (!disk.IsMounted())
            limit = std::make_unique<FileSizeLimit>(0);
        try {
            save(fileName);
        } catch (const UserError& error) {
            message = error.Message();
        }
    }
    // If no UserError was thrown, message stays empty and this fails; the reason is the system's
    // text for a full device or for a file over the limit.
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(fileName),
                               disk.IsMounted() ? QStringLiteral("No space left on device")
                                                : QStringLiteral("File too large")));
    QFile kept(fileName);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
#endif
}

QTEST_GUILESS_MAIN(ExportsTest)
#include "tst_Exports.moc"
