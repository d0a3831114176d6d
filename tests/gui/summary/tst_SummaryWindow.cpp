/*
 * Tests a keyword summary window that follows the main window's search results. A local HTTPS
 * server, filled once in initTestCase, answers the search and details requests for the keywords
 * "one", "two" and "three", and each test builds a main window pointed at it with the key "K". The
 * test then runs a search or adds rows straight into the results model, and opens the summary
 * through its menu action with a fixed as-of date. It compares the summary's table model, chart
 * geometry, hover line, status line and export files against the core functions run on the same
 * results. Project and export files go into one temporary folder. init clears the saved key and
 * makes message boxes answer themselves, and cleanup turns that off again.
 */
#include "../WindowTestSupport.h"
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "core/platform/SecretStore.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"
#include "core/table/ResultsModel.h"
#include "gui/MainWindow.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/summary/ChartWidget.h"
#include "gui/summary/SummaryTableModel.h"
#include "gui/summary/SummaryWindow.h"
#include "gui/table/ResultsView.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

using Response = TestHttpsServer::Response;

namespace {

// The details response of one video with its views; likes 2, comments 1.
QByteArray DetailsWithViews(const QByteArray& id, int views)
{
    // The likes and comments stay the same for every video, so only the views tell the videos
    // apart in the summary figures.
    return DetailsBody(VideoJson(id, {},
                                 R"("statistics":{"viewCount":")" + QByteArray::number(views) +
                                     R"(","likeCount":"2","commentCount":"1"})"));
}

// A fixed reference day for SetAsOf and SummarizeKeywords, so the age and per-day figures don't
// depend on the day the test runs. A video uploaded on 3/5/24 is 10 days old here.
const QDate AsOf(2024, 3, 15);

// Adds up the videos of all keywords: one number for how many result rows the summary has taken in
// so far.
int TotalVideos(const std::vector<KeywordSummary>& summaries)
{
    int total = 0;
    for (const KeywordSummary& summary : summaries)
        total += summary.videos;
    return total;
}

// Reads the keyword column in the model's own row order, which follows the table's sort, as the
// sorting tests below show.
QStringList Keywords(const SummaryTableModel& model)
{
    QStringList keywords;
    for (int row = 0; row < model.rowCount(); ++row)
        keywords.append(model.index(row, SummaryKeyword).data().toString());
    return keywords;
}

} // namespace

class SummaryWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewMenuOpensOneWindow();
    void followsRunRowByRow();
    void followsSortClearAndOpen();
    void sortsNumbersWithEmptyLast();
    void scoreHeaderExplainsTheFormula();
    void pointClickSelectsRowAndHoverShowsIt();
    void rowSelectionRingsThePoint();
    void exportButtons();
    void remembersSizeAndPlace();
    void hoverTextsKeepMarkupAsText();
    void channelColumnsFollowTheChannelSizes();
    void statusLineCountsUndatedVideos();

private:
    std::unique_ptr<MainWindow> NewWindow();
    SummaryWindow* OpenSummary(MainWindow& window);
    void Run(MainWindow& window, const QString& keywords);

    // Created once for the whole test class; every request path the tests use is registered on it
    // in initTestCase.
    std::unique_ptr<TestHttpsServer> m_server;
    // Holds the project, CSV and HTML files, and is deleted with the test object.
    QTemporaryDir m_dir;
};

void SummaryWindowTest::initTestCase()
{
    // A fixed locale keeps the number and date texts compared below the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_server = std::make_unique<TestHttpsServer>();
    // Registers the exact search path for a keyword. The total becomes the Results figure of that
    // keyword's rows, for example 5000000 for "two" at the end of followsRunRowByRow.
    const auto search = [&](const QByteArray& keyword, const QList<QByteArray>& ids,
                            const QByteArray& total) {
        m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=" + keyword +
                                  "&maxResults=20&type=video",
                              Response::Json(SearchBodyFor(ids, total)));
    };
    // A video's title is "Title of <id>": ids holding the keyword put it in the title.
    search("one", {"one-a1", "a2", "a3"}, "77");
    search("two", {"two-b1", "two-b2"}, "5000000");
    search("three", {"c1"}, "12");
    // Each video id gets its own details path. These responses have no delay, unlike those in the
    // Ideas tab tests.
    const auto details = [&](const QByteArray& id, int views) {
        m_server->SetResponse("/youtube/v3/videos?id=" + id +
                                  "&key=K&part=snippet,contentDetails,statistics,status",
                              Response::Json(DetailsWithViews(id, views)));
    };
    details("one-a1", 1000);
    details("a2", 3000);
    details("a3", 2000);
    details("two-b1", 50);
    details("two-b2", 70);
    // c1 has by far the most views, so sorting the results by Views puts the row of "three" first.
    details("c1", 900000);
}

void SummaryWindowTest::init()
{
    // The key is cleared before each test so none carries over, and NewWindow sets "K" to match
    // the key=K in the registered paths.
    ClearApiKey();
    // Answering boxes automatically keeps a dialog from blocking the test, and taking the records
    // empties the list so each test checks only its own boxes.
    MessageBox::SetAutoAnswer(true);
    MessageBox::TakeRecords();
}

void SummaryWindowTest::cleanup()
{
    MessageBox::SetAutoAnswer(false);
}

std::unique_ptr<MainWindow> SummaryWindowTest::NewWindow()
{
    // SetKey uses the same "K" that every registered request path carries, so the server answers
    // these windows.
    auto window = ShowWindowFor(*m_server);
    SetKey(*window, QStringLiteral("K"));
    return window;
}

SummaryWindow* SummaryWindowTest::OpenSummary(MainWindow& window)
{
    // The summary window does not exist until this action fires for the first time
    // (viewMenuOpensOneWindow checks that).
    window.findChild<QAction*>(QStringLiteral("summaryAction"))->trigger();
    SummaryWindow* summary = window.Summary();
    if (!summary)
        qFatal("no summary window");
    // The as-of date is given as a callable. Refresh recomputes at once with it, so nothing
    // computed with the real date stays in the table.
    summary->SetAsOf([] { return AsOf; });
    summary->Refresh();
    return summary;
}

void SummaryWindowTest::Run(MainWindow& window, const QString& keywords)
{
    // One keyword per line: the search runs them in this order.
    window.findChild<QPlainTextEdit*>(QStringLiteral("keywordsEdit"))->setPlainText(keywords);
    window.StartSearch();
}

void SummaryWindowTest::viewMenuOpensOneWindow()
{
    auto window = NewWindow();
    const QList<QAction*> menus = window->menuBar()->actions();
    // The Search menu stands between File and View; Help comes last.
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
    QCOMPARE(menus[2]->text(), QStringLiteral("&View"));
    const QList<QAction*> items = menus[2]->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->text(), QStringLiteral("Keyword &Summary"));
    QVERIFY(items[0]->isEnabled());

    // No summary window exists before the first trigger.
    QVERIFY(!window->Summary());
    items[0]->trigger();
    SummaryWindow* summary = window->Summary();
    QVERIFY(summary);
    QVERIFY(summary->isVisible());
    QVERIFY(summary->isWindow());
    QCOMPARE(summary->windowModality(), Qt::NonModal);
    QCOMPARE(summary->windowTitle(), QStringLiteral("Keyword Summary"));
    // The main window still takes input.
    QVERIFY(window->isEnabled() && !QApplication::activeModalWidget());

    // Closing only hides the window: the second trigger shows the same object again instead of
    // making a new one.
    summary->close();
    QVERIFY(!summary->isVisible());
    items[0]->trigger();
    QCOMPARE(window->Summary(), summary);
    QVERIFY(summary->isVisible());

    // Closing the main window closes the summary too.
    window->close();
    QVERIFY(!summary->isVisible());
}

void SummaryWindowTest::followsRunRowByRow()
{
    auto window = NewWindow();
    SummaryWindow* summary = OpenSummary(*window);
    auto* model = qobject_cast<SummaryTableModel*>(summary->Table()->model());
    QCOMPARE(model->rowCount(), 0);

    // The View menu stays usable while rows arrive; the summary catches up with each row.
    QList<int> seen;
    // Stays true only if, at every inserted row, the run is still going and both the action and
    // the View menu are enabled.
    bool menuEnabled = true;
    connect(model, &QAbstractItemModel::modelReset, summary,
            [&] { seen.append(TotalVideos(model->Summaries())); });
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        menuEnabled = menuEnabled && window->IsRunning() &&
                      window->findChild<QAction*>(QStringLiteral("summaryAction"))->isEnabled() &&
                      window->findChild<QMenu*>(QStringLiteral("viewMenu"))->isEnabled();
    });
    Run(*window, QStringLiteral("one\ntwo\nthree"));
    // The rows arrive while StartSearch runs. One more pass of the event loop delivers the last
    // refresh.
    QApplication::processEvents();

    QVERIFY(menuEnabled);
    // The first five resets each see one more video. Further resets may repeat a count, so only
    // the start is checked exactly, and the last one must see all 6 videos (3 + 2 + 1).
    QCOMPARE(seen.mid(0, 5), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(seen.last(), 6);
    // The expected cells come from the core summary of the same results at the same as-of date, so
    // the table must show SummaryCells of each summary, cell for cell.
    const std::vector<KeywordSummary> expected = SummarizeKeywords(window->Results(), AsOf);
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < SummaryColumnCount; ++column)
            QCOMPARE(model->index(row, column).data().toString(),
                     SummaryCells(expected[size_t(row)])[column]);
    QCOMPARE(Keywords(*model), QStringList({"one", "two", "three"}));
    // One chart point for each keyword.
    QCOMPARE(summary->Chart()->Geometry().points.size(), size_t(3));
    // 10 days from 3/5/24 to 3/15/24; "one" in one title of three.
    QCOMPARE(model->index(0, SummaryMedianViewsPerDay).data().toString(), QStringLiteral("200"));
    QCOMPARE(model->index(0, SummaryInTitle).data().toString(), QStringLiteral("33"));
    // Row 1 is "two", and its Results shows the total from its search response.
    QCOMPARE(model->index(1, SummaryResults).data().toString(), QStringLiteral("5000000"));
}

void SummaryWindowTest::followsSortClearAndOpen()
{
    auto window = NewWindow();
    Run(*window, QStringLiteral("one\ntwo\nthree"));
    SummaryWindow* summary = OpenSummary(*window);
    auto* model = qobject_cast<SummaryTableModel*>(summary->Table()->model());
    QCOMPARE(Keywords(*model), QStringList({"one", "two", "three"}));

    // Sorting the results by Views puts "three"'s row first: the keyword order follows.
    window->findChild<ResultsView*>()->SortByColumn(ColumnViews);
    QApplication::processEvents();
    QCOMPARE(Keywords(*model), QStringList({"three", "one", "two"}));

    const QString project = m_dir.filePath(QStringLiteral("three.kvo"));
    FileDialog::SetNextFileName(project);
    // SaveProjectAs takes its path from the name set on FileDialog just before.
    window->SaveProjectAs();

    window->ClearAll();
    QApplication::processEvents();
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(summary->Chart()->Geometry().points.empty());

    FileDialog::SetNextFileName(project);
    window->OpenProject();
    QApplication::processEvents();
    // The saved project keeps the sorted row order, so the keyword order comes back with it.
    QCOMPARE(Keywords(*model), QStringList({"three", "one", "two"}));
    QCOMPARE(TotalVideos(model->Summaries()), 6);
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    // A hidden window does no work, and is up to date when shown again.
    summary->hide();
    window->ClearAll();
    QApplication::processEvents();
    // While hidden, the window skips the refresh, so it still shows the three cleared keywords.
    QCOMPARE(model->rowCount(), 3);
    summary->show();
    // Showing the window refreshes it at once, with no pass of the event loop.
    QCOMPARE(model->rowCount(), 0);
}

void SummaryWindowTest::sortsNumbersWithEmptyLast()
{
    auto window = NewWindow();
    Run(*window, QStringLiteral("one\ntwo\nthree"));
    SummaryWindow* summary = OpenSummary(*window);
    auto* model = qobject_cast<SummaryTableModel*>(summary->Table()->model());
    // A keyword whose dates do not read: an empty score.
    auto record = std::make_unique<VideoRecord>();
    record->keyword = QStringLiteral("undated");
    record->uploaded = QStringLiteral("someday");
    record->viewCount = 5;
    window->Results().AddResultRow(std::move(record));
    QApplication::processEvents();
    QCOMPARE(model->rowCount(), 4);

    QHeaderView* header = summary->Table()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        // A click 5 pixels inside the header section sorts by that column. A second click on the
        // same column turns the order around.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    const auto column = [&](int c) {
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->index(row, c).data().toString());
        return cells;
    };
    clickHeader(SummaryScore);
    QStringList scores = column(SummaryScore);
    // The empty score comes last in both directions; only the three numeric scores change order.
    QCOMPARE(scores.last(), QString());
    QVERIFY(scores[0].toInt() >= scores[1].toInt() && scores[1].toInt() >= scores[2].toInt());
    clickHeader(SummaryScore);
    scores = column(SummaryScore);
    QCOMPARE(scores.last(), QString());
    QVERIFY(scores[0].toInt() <= scores[1].toInt() && scores[1].toInt() <= scores[2].toInt());

    // Numbers by value, not by text: 5000000 > 77 > 12 > 0.
    clickHeader(SummaryResults);
    // The undated row has no total, so it shows 0. Comparing as text would put "77" before
    // "5000000".
    QCOMPARE(column(SummaryResults), QStringList({"5000000", "77", "12", "0"}));
    clickHeader(SummaryKeyword);
    QCOMPARE(column(SummaryKeyword), QStringList({"one", "three", "two", "undated"}));

    // The sort holds while rows arrive.
    clickHeader(SummaryResults);
    // After sorting by keyword, one click on Results gives the descending order again.
    QCOMPARE(column(SummaryResults), QStringList({"5000000", "77", "12", "0"}));
    record = std::make_unique<VideoRecord>();
    record->keyword = QStringLiteral("late");
    record->totalResults = 100;
    window->Results().AddResultRow(std::move(record));
    QApplication::processEvents();
    // The new total of 100 lands between 5000000 and 77 after the refresh, without another header
    // click.
    QCOMPARE(column(SummaryResults), QStringList({"5000000", "100", "77", "12", "0"}));
}

void SummaryWindowTest::scoreHeaderExplainsTheFormula()
{
    auto window = NewWindow();
    SummaryWindow* summary = OpenSummary(*window);
    const QAbstractItemModel* model = summary->Table()->model();
    const QString tooltip =
        model->headerData(SummaryScore, Qt::Horizontal, Qt::ToolTipRole).toString();
    // The header tooltip is the same text as ScoreFormulaText, and each of its terms is checked
    // separately.
    QCOMPARE(tooltip, ScoreFormulaText());
    QVERIFY(tooltip.contains(QStringLiteral("log10(1 + median views per day) / 4")));
    QVERIFY(tooltip.contains(QStringLiteral("log10(1 + Results) / 7")));
    // Only some columns carry a tooltip: Videos has none.
    QVERIFY(model->headerData(SummaryVideos, Qt::Horizontal, Qt::ToolTipRole).isNull());
    QStringList captions;
    for (int column = 0; column < SummaryColumnCount; ++column)
        captions.append(model->headerData(column, Qt::Horizontal).toString());
    // Thirteen captions, in the order of the column enum.
    QCOMPARE(captions,
             QStringList({"Keyword", "Videos", "Results", "Median views", "Median views per day",
                          "Median age (days)", "In title", "In description", "Engagement", "Score",
                          "Median subscribers", "Small channels", "Short videos"}));
    QVERIFY(tooltip.contains(QStringLiteral("log10(1 + median subscribers) / 7")));
}

void SummaryWindowTest::pointClickSelectsRowAndHoverShowsIt()
{
    auto window = NewWindow();
    Run(*window, QStringLiteral("one\ntwo\nthree"));
    SummaryWindow* summary = OpenSummary(*window);
    QTableView* table = summary->Table();
    auto* model = qobject_cast<SummaryTableModel*>(table->model());
    // A sorted table: the row to select is not the keyword's index.
    table->sortByColumn(SummaryScore, Qt::AscendingOrder);
    ChartWidget* chart = summary->Chart();
    // Hover moves are only handled by a window that is active.
    QApplication::setActiveWindow(summary);
    QVERIFY(QTest::qWaitForWindowActive(summary));

    for (const ChartPoint& point : chart->Geometry().points) {
        const QPoint at = point.centre.toPoint();
        // Through the window, as the platform delivers a move.
        QTest::mouseMove(summary->windowHandle(), chart->mapTo(summary, at));
        QTRY_COMPARE(chart->Hovered(), chart->Geometry().PointAt(point.centre));
        const KeywordSummary& figures = model->Summaries()[size_t(point.summaryIndex)];
        QCOMPARE(summary->HoverLine()->text(), SummaryRowLine(figures));
        QVERIFY(summary->HoverLine()->text().startsWith(point.keyword + ": Videos "));
        QVERIFY(summary->HoverLine()->text().endsWith(QStringLiteral("Score %1").arg(point.score)));
        QVERIFY(SummaryRowTooltip(figures).contains(QStringLiteral("Score: %1").arg(point.score)));

        // Clicking a point selects exactly one table row: the row whose keyword and summary index
        // are the point's.
        QTest::mouseClick(chart, Qt::LeftButton, {}, at);
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model->index(selected[0].row(), SummaryKeyword).data().toString(), point.keyword);
        QCOMPARE(model->SummaryOfRow(selected[0].row()), point.summaryIndex);
        QCOMPARE(chart->Selected(), point.summaryIndex);
    }
    // Away from every point: no hover, and a click keeps the selection.
    const QModelIndexList before = table->selectionModel()->selectedRows();
    // A point near the corner of the chart touches no keyword point.
    QTest::mouseMove(summary->windowHandle(), chart->mapTo(summary, QPoint(2, 2)));
    QTRY_COMPARE(chart->Hovered(), -1);
    QCOMPARE(summary->HoverLine()->text(), QString());
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(2, 2));
    // The click that hits no point leaves the selection unchanged.
    QCOMPARE(table->selectionModel()->selectedRows(), before);
}

void SummaryWindowTest::rowSelectionRingsThePoint()
{
    auto window = NewWindow();
    Run(*window, QStringLiteral("one\ntwo\nthree"));
    SummaryWindow* summary = OpenSummary(*window);
    QTableView* table = summary->Table();
    auto* model = qobject_cast<SummaryTableModel*>(table->model());
    // Selecting a row marks its summary index as the chart's selected point.
    table->selectRow(1);
    QCOMPARE(summary->Chart()->Selected(), model->SummaryOfRow(1));
    // The selection follows its keyword through an update.
    window->findChild<ResultsView*>()->SortByColumn(ColumnViews);
    QApplication::processEvents();
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(model->index(selected[0].row(), SummaryKeyword).data().toString(),
             QStringLiteral("two"));

    // The ring shows in the picture: more dark pixels around the selected point than without.
    const ChartPoint* point = nullptr;
    for (const ChartPoint& candidate : summary->Chart()->Geometry().points)
        if (candidate.keyword == QStringLiteral("two"))
            point = &candidate;
    QVERIFY(point);
    // Counts pixels darker than gray 100 in a 21 by 21 square around the point. The offsets are
    // scaled by the grabbed image's device pixel ratio, because the image is in device pixels.
    const auto darkAround = [&] {
        const QImage image = summary->Chart()->grab().toImage();
        const double ratio = image.devicePixelRatio();
        int dark = 0;
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -10; dx <= 10; ++dx) {
                const QPointF at = (point->centre + QPointF(dx, dy)) * ratio;
                if (qGray(image.pixel(at.toPoint())) < 100)
                    ++dark;
            }
        return dark;
    };
    const int ringed = darkAround();
    table->clearSelection();
    QCOMPARE(summary->Chart()->Selected(), -1);
    // The ring must add more than 20 dark pixels compared with the same point unselected.
    QVERIFY2(ringed > darkAround() + 20, qPrintable(QString::number(ringed)));
}

void SummaryWindowTest::exportButtons()
{
    auto window = NewWindow();
    Run(*window, QStringLiteral("one\ntwo"));
    SummaryWindow* summary = OpenSummary(*window);

    const QString csv = m_dir.filePath(QStringLiteral("summary.csv"));
    // The button's save dialog returns this path instead of asking the user.
    FileDialog::SetNextFileName(csv);
    QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("exportSummaryCsv")),
                      Qt::LeftButton);
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    // The expected bytes come from the same export function writing to a buffer, so the file must
    // match it byte for byte.
    SummaryCsv(SummarizeKeywords(window->Results(), AsOf), expected);
    QFile written(csv);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected.data());

    const QString html = m_dir.filePath(QStringLiteral("summary.html"));
    FileDialog::SetNextFileName(html);
    QTest::mouseClick(summary->findChild<QPushButton*>(QStringLiteral("exportSummaryHtml")),
                      Qt::LeftButton);
    QBuffer expectedHtml;
    expectedHtml.open(QIODevice::WriteOnly);
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(window->Results(), AsOf);
    // The HTML export also holds the chart laid out at DefaultChartSize and the as-of date.
    SummaryHtml(summaries, LayoutChart(summaries, DefaultChartSize), AsOf, expectedHtml);
    QFile writtenHtml(html);
    QVERIFY(writtenHtml.open(QIODevice::ReadOnly));
    QCOMPARE(writtenHtml.readAll(), expectedHtml.data());
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    // Cancel writes nothing; a file that cannot be made shows the error box.
    FileDialog::SetNextFileName(QString());
    summary->ExportCsvClick();
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    // The folder "missing" is never made, so the file cannot be created. There must be exactly one
    // error box, naming the path with native separators.
    const QString bad = m_dir.filePath(QStringLiteral("missing/summary.html"));
    FileDialog::SetNextFileName(bad);
    summary->ExportHtmlClick();
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Error);
    QVERIFY(records[0].text.startsWith(
        QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(bad))));
}

void SummaryWindowTest::remembersSizeAndPlace()
{
    QRect placed;
    {
        auto window = NewWindow();
        SummaryWindow* summary = OpenSummary(*window);
        // Within the test screen (800 x 600): a place off it would be fitted back.
        summary->setGeometry(QRect(100, 60, 640, 500));
        QApplication::processEvents();
        // Reads back the geometry after the events, in case the window system adjusted it.
        placed = summary->geometry();
        // The first main window is destroyed at the end of this block. A new window's summary must
        // still come back with the same size and place.
        summary->close();
    }
    auto window = NewWindow();
    SummaryWindow* summary = OpenSummary(*window);
    QCOMPARE(summary->geometry().size(), placed.size());
    QCOMPARE(summary->geometry().topLeft(), placed.topLeft());
}

void SummaryWindowTest::hoverTextsKeepMarkupAsText()
{
    // Only the keyword and the video count are set: the figures with no value show as "-".
    KeywordSummary summary;
    summary.keyword = QStringLiteral("<b>bold</b> & \"q\"");
    summary.videos = 1;
    const QString tooltip = SummaryRowTooltip(summary);
    // The tooltip is rich text, so the keyword's markup and quotes are escaped in it.
    QVERIFY(tooltip.startsWith(
        QStringLiteral("<qt><b>&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot;</b>")));
    QVERIFY(tooltip.contains(QStringLiteral("<br>Median views per day: -")));
    // The hover line is plain text and shows the keyword exactly as it is.
    QCOMPARE(
        SummaryRowLine(summary),
        QStringLiteral("<b>bold</b> & \"q\": Videos 1, Results 0, Median views 0, Median views "
                       "per day -, Median age (days) -, In title 0, In description 0, "
                       "Engagement -, Score -"));
}

void SummaryWindowTest::channelColumnsFollowTheChannelSizes()
{
    auto window = NewWindow();
    SummaryWindow* summary = OpenSummary(*window);
    auto* model = qobject_cast<SummaryTableModel*>(summary->Table()->model());
    // Each row 1,000 views uploaded 3/5/24 (100 a day as of 3/15/24), Results 999, the keyword
    // not in the title.
    const auto add = [&](const QString& keyword, const QString& channel,
                         std::optional<int64_t> seconds) {
        auto record = std::make_unique<VideoRecord>();
        record->keyword = keyword;
        record->title = QStringLiteral("video");
        record->viewCount = 1000;
        record->uploaded = QStringLiteral("3/5/24");
        record->totalResults = 999;
        RowExtras extras;
        extras.channelId = channel;
        extras.durationSeconds = seconds;
        window->Results().AddResultRow(std::move(record), extras);
    };
    // "big" has two videos on channel B, one of an hour and one of two minutes. "small" has one
    // video of unknown length, and "plain" has no channel at all.
    add(QStringLiteral("big"), QStringLiteral("B"), 3600);
    add(QStringLiteral("big"), QStringLiteral("B"), 120);
    add(QStringLiteral("small"), QStringLiteral("S"), std::nullopt);
    add(QStringLiteral("plain"), QString(), std::nullopt);
    QApplication::processEvents();

    const auto row = [&](int at) {
        QStringList cells;
        for (int column = 0; column < SummaryColumnCount; ++column)
            cells.append(model->index(at, column).data().toString());
        return cells.join(u',');
    };
    // Before the sizes: lengths only, and today's score (C = 0.5 x 3/7, score 45).
    QCOMPARE(row(0), QStringLiteral("big,2,999,1000,100,10,0,0,0,45,,,50"));
    QCOMPARE(row(1), QStringLiteral("small,1,999,1000,100,10,0,0,0,45,,,"));

    // The sizes arrive after the rows: the window follows. big: C = (3/7 + log10(2000001) / 7)
    // / 3 = 0.442906, score 100 x 0.501080 x (1 - 0.221453) = 39.0; small: C = (3/7 +
    // log10(51) / 7) / 3 = 0.224170, score 44.5.
    window->Results().AddChannelSizes(
        {{QStringLiteral("B"), int64_t(2000000)}, {QStringLiteral("S"), int64_t(50)}});
    QApplication::processEvents();
    // big: the median of two 2000000-subscriber videos, no small channels. small: 50 subscribers
    // counts as a small channel, 100 percent.
    QCOMPARE(row(0), QStringLiteral("big,2,999,1000,100,10,0,0,0,39,2000000,0,50"));
    QCOMPARE(row(1), QStringLiteral("small,1,999,1000,100,10,0,0,0,44,50,100,"));
    // With no channel, plain keeps its scores from before the sizes arrived.
    QCOMPARE(row(2), QStringLiteral("plain,1,999,1000,100,10,0,0,0,45,,,"));
    const std::vector<KeywordSummary>& summaries = model->Summaries();
    // Checked against the values worked out by hand in the comment above, to within 1e-6.
    QVERIFY(std::abs(summaries[0].Competition() - 0.442906) < 1e-6);
    QVERIFY(std::abs(summaries[1].Competition() - 0.224170) < 1e-6);
    // The chart takes each keyword's own competition.
    for (const ChartPoint& point : summary->Chart()->Geometry().points)
        QCOMPARE(point.competition, summaries[size_t(point.summaryIndex)].Competition());

    // The hover line names the channel figures where known.
    QCOMPARE(SummaryRowLine(summaries[0]),
             QStringLiteral("big: Videos 2, Results 999, Median views 1000, Median views per day "
                            "100, Median age (days) 10, In title 0, In description 0, Engagement "
                            "0, Score 39, Median subscribers 2000000, Small channels 0, Short "
                            "videos 50"));
    QVERIFY(SummaryRowLine(summaries[2]).endsWith(QStringLiteral("Score 45")));
    QVERIFY(SummaryRowTooltip(summaries[1]).contains(QStringLiteral("<br>Small channels: 100")));

    // Sorted by a new column: largest first, empty last; on the screen after Score.
    QTableView* table = summary->Table();
    // In every order, the keywords that have the figure come first and plain, with empty cells,
    // comes last.
    table->sortByColumn(SummaryMedianSubscribers, Qt::DescendingOrder);
    QCOMPARE(Keywords(*model), QStringList({"big", "small", "plain"}));
    table->sortByColumn(SummarySmallChannels, Qt::AscendingOrder);
    QCOMPARE(Keywords(*model), QStringList({"big", "small", "plain"}));
    table->sortByColumn(SummaryShortVideos, Qt::DescendingOrder);
    QCOMPARE(Keywords(*model), QStringList({"big", "small", "plain"}));
    QHeaderView* header = table->horizontalHeader();
    // The channel columns are shown, wide enough for their captions, and placed in enum order.
    for (int column = SummaryMedianSubscribers; column < SummaryColumnCount; ++column) {
        QVERIFY(!header->isSectionHidden(column));
        QVERIFY(header->sectionSize(column) >=
                header->fontMetrics().horizontalAdvance(SummaryColumnCaptions()[size_t(column)]));
        QCOMPARE(header->visualIndex(column), column);
    }
    // After scrolling to it, the last column must fit entirely inside the viewport.
    table->scrollTo(model->index(0, SummaryShortVideos));
    const int x = header->sectionViewportPosition(SummaryShortVideos);
    QVERIFY(x >= 0 && x + header->sectionSize(SummaryShortVideos) <= table->viewport()->width());
}

QTEST_MAIN(SummaryWindowTest)
void SummaryWindowTest::statusLineCountsUndatedVideos()
{
    // A project file's rows: one dated, two whose Uploaded text reads as no date.
    const auto row = [](const QByteArray& id, const QByteArray& uploaded, int rank) {
        QByteArray line;
        for (const QByteArray& field : QList<QByteArray>{
                 id,  uploaded, "",  "",  "",    "t", "",  "",  "",  "",
                 "0", "",       "0", "0", "100", "0", "0", "k", "5", QByteArray::number(rank)})
            line += field + '\x01';
        return line + "\r\n";
    };
    const QString project = m_dir.filePath(QStringLiteral("undated.kvo"));
    QFile file(project);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Three rows: one with a date that reads, one with "soon" and one with an empty upload text.
    file.write("1\r\nk\r\n3\r\n" + row("a1", "3/5/24", 1) + row("a2", "soon", 2) +
               row("a3", "", 3));
    file.close();

    auto window = NewWindow();
    SummaryWindow* summary = OpenSummary(*window);
    // With no rows, every date reads, so the status line stays hidden.
    QVERIFY(summary->StatusLine()->isHidden());
    FileDialog::SetNextFileName(project);
    window->OpenProject();
    QApplication::processEvents();
    QVERIFY(!summary->StatusLine()->isHidden());
    // The two rows whose dates do not read are counted.
    QCOMPARE(summary->StatusLine()->text(),
             QStringLiteral("2 videos are left out of the views per day: their upload dates do "
                            "not read."));
    // Only the dated row sets the median age: 3/5/24 to 3/15/24 is 10 days.
    QCOMPARE(summary->Summaries().front().medianAgeDays, std::optional<double>(10));

    window->ClearAll();
    QApplication::processEvents();
    // Clearing the rows hides the status line again.
    QVERIFY(summary->StatusLine()->isHidden());
}

#include "tst_SummaryWindow.moc"
