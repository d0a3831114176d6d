/*
 * Drives a shown ResultsView over a ResultsModel and a SortState with real mouse events, and
 * checks its setup and column widths, the colours and fonts of its cells, how a selection is
 * drawn, which clicks open a link, header sorting and the mouse cursor shape. Each test function
 * gets a fresh model, sort state and view from init, and cleanup deletes the view before the model
 * and state it was built on. ShellOpen is put in record-only mode, so a click on a Link cell only
 * records the address, and the tests read the recorded addresses back with TakeRecords. Clicks
 * move the global mouse cursor as well as sending the event, because the view takes the clicked
 * cell from the cursor position.
 */
#include "core/table/ResultsModel.h"
#include "core/table/Sorting.h"
#include "gui/platform/ShellOpen.h"
#include "gui/table/CellLooks.h"
#include "gui/table/ResultsView.h"

#include <QHeaderView>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QtTest>

namespace {

// Builds a record from the given fields plus a fixed like count; the tests rely only on the id,
// the view count and the keyword, title and description texts.
std::unique_ptr<VideoRecord> Record(const QString& id, int views, const QString& keyword,
                                    const QString& title, const QString& description)
{
    auto record = std::make_unique<VideoRecord>();
    record->id = id;
    record->viewCount = views;
    record->keyword = keyword;
    record->title = title;
    record->description = description;
    record->likeCount = QStringLiteral("3");
    return record;
}

// Three rows: views 10, 30, 20.
void FillThree(ResultsModel& model)
{
    // The keyword is in the title but not in the description, which gives the pair of texts that
    // delegateLooks checks.
    model.AddResultRow(Record("idA", 10, "cat", "Cat video", "no match here"));
    // Most views of the three, so it moves to row 0 when sorted by views descending, while idA
    // with 10 views comes first ascending.
    model.AddResultRow(Record("idB", 30, "dog", "other", "a dog"));
    // An empty description, with keyword and title both "y".
    model.AddResultRow(Record("idC", 20, "y", "y", ""));
}

} // namespace

// QtTest runs the private slots in declaration order and wraps each in init and cleanup; a slot
// ending in _data supplies the rows for the slot of the same name.
class ResultsViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setUp();
    void looks_data();
    void looks();
    void delegateLooks();
    void selectionHiddenWithoutFocus();
    void clicks_data();
    void clicks();
    void emptyTableOpensNothing();
    void clickReadsCursorPosition();
    void doubleClickOpensOnce();
    void clickAfterSortOpensRowShownThere();
    void headerClickSorts();
    void cursor();

private:
    // Clicks the left button at a point of the viewport, with the mouse cursor moved there.
    void ClickAt(const QPoint& point);
    // Centre of a cell in viewport coordinates, from visualRect; it is meaningful only for rows
    // the model holds.
    QPoint CellCentre(int row, int column) const;

    // The three objects are deleted by cleanup, not by the view, and made again for every test
    // function.
    ResultsModel* m_model = nullptr;
    SortState* m_state = nullptr;
    ResultsView* m_view = nullptr;
};

void ResultsViewTest::init()
{
    // The seam is reset before record-only mode is set, so addresses recorded by an earlier test
    // cannot show up in this one.
    ShellOpen::ResetSeam();
    ShellOpen::SetRecordOnly(true);
    m_model = new ResultsModel;
    m_state = new SortState;
    m_view = new ResultsView(m_model, m_state);
    // The columns total 978 pixels with the vertical scrollbar included, so this size keeps every
    // column inside the viewport for the click tests.
    m_view->resize(996, 380);
    m_view->show();
    // Mouse events and cursor positions need a mapped window, so the test waits until the window
    // system exposes it.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void ResultsViewTest::cleanup()
{
    // The view goes first because it refers to the model and the sort state, which must outlive
    // it.
    delete m_view;
    delete m_state;
    delete m_model;
    ShellOpen::ResetSeam();
}

QPoint ResultsViewTest::CellCentre(int row, int column) const
{
    return m_view->visualRect(m_model->index(row, column)).center();
}

void ResultsViewTest::ClickAt(const QPoint& point)
{
    // Without moving the cursor the view would read the wrong cell, since it uses the cursor
    // position and not the event's point (see clickReadsCursorPosition).
    QCursor::setPos(m_view->viewport()->mapToGlobal(point));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
}

void ResultsViewTest::setUp()
{
    QCOMPARE(m_view->objectName(), QStringLiteral("resultsView"));
    QCOMPARE(m_view->accessibleName(), QStringLiteral("Results"));
    QVERIFY(m_view->showGrid());
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(m_view->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!m_view->verticalHeader()->isVisible());
    // Every row keeps one fixed height, which clicks() relies on to compute row centres from
    // defaultSectionSize.
    QCOMPARE(m_view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(m_view->horizontalHeader()->sectionsClickable());
    QCOMPARE(m_model->columnCount(), ResultColumnCount);
    // The scrollbar extent depends on the style, so the expected Title width is derived from it
    // instead of written as a constant.
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    QVERIFY(scrollBar > 0);
    // The Title column gives up the scrollbar's width: the columns sum to 978 - scrollBar, and
    // with the scrollbar they fill 978 pixels of the 996-wide view.
    const int expected[ResultColumnCount] = {30, 140, 40, 252 - scrollBar, 78, 88, 70, 80,
                                             50, 70,  80};
    for (int column = 0; column < ResultColumnCount; ++column)
        QCOMPARE(m_view->columnWidth(column), expected[column]);
    // Clearing and filling the table keeps the columns as they are.
    FillThree(*m_model);
    // A width set by hand must survive Clear and a refill, so resetting the model does not put
    // back the default widths.
    m_view->setColumnWidth(ColumnKeyword, 99);
    m_model->Clear();
    FillThree(*m_model);
    QCOMPARE(m_view->columnWidth(ColumnKeyword), 99);
    // An untouched column also keeps its default width after the refill.
    QCOMPARE(m_view->columnWidth(ColumnTitle), expected[ColumnTitle]);
    QCOMPARE(m_model->headerData(ColumnLikes, Qt::Horizontal).toString(), QStringLiteral("Likes"));
}

void ResultsViewTest::looks_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("underline");
    // Only these four colours occur: navy for links, green and red for the two yes/no columns,
    // black elsewhere.
    const QColor black(0, 0, 0), navy(0, 0, 128), green(0, 128, 0), red(255, 0, 0);
    QTest::newRow("Link") << int(ColumnLink) << "View" << navy << true;
    for (int column : {int(ColumnInTitle), int(ColumnInDescription)}) {
        const QByteArray name = column == ColumnInTitle ? "In Title " : "In Description ";
        // Only the exact text "Y" is green; lowercase, "N", empty text and "Y" with a trailing
        // blank all fall to red.
        QTest::newRow(name + "Y") << column << "Y" << green << false;
        QTest::newRow(name + "y") << column << "y" << red << false;
        QTest::newRow(name + "N") << column << "N" << red << false;
        QTest::newRow(name + "empty") << column << "" << red << false;
        QTest::newRow(name + "Y with a blank") << column << "Y " << red << false;
    }
    // Columns 1, 3 and 6 to 10 get a styled black even for "Y"; column 0 is left out because it
    // keeps the palette colour, as delegateLooks shows.
    for (int column : {1, 3, 6, 7, 8, 9, 10})
        QTest::newRow(QByteArray("column ") + QByteArray::number(column))
            << column << "Y" << black << false;
}

void ResultsViewTest::looks()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QFETCH(bool, underline);

    // The look depends only on column and text; styled marks that it overrides the default
    // drawing.
    const CellLook look = CellLookFor(column, text);
    QVERIFY(look.styled);
    QCOMPARE(look.colour, colour);
    QCOMPARE(look.underline, underline);

    QStyleOptionViewItem option;
    // Bold is set beforehand to prove ApplyCellLook resets the font and does not only add an
    // underline.
    option.font.setBold(true);
    ApplyCellLook(option, look);
    // The Active and Inactive text colours are both checked, so the colour holds when the window
    // loses focus.
    QCOMPARE(option.palette.color(QPalette::Active, QPalette::Text), colour);
    QCOMPARE(option.palette.color(QPalette::Inactive, QPalette::Text), colour);
    QCOMPARE(option.font.underline(), underline);
    QVERIFY(!option.font.bold() && !option.font.italic() && !option.font.strikeOut());
}

// The drawing options the view's delegate gives the cells of a real row.
void ResultsViewTest::delegateLooks()
{
    FillThree(*m_model); // row 0: In Title "Y", In Description "N"
    // The view must have installed a CellLooksDelegate as its item delegate, or the test stops
    // here.
    auto* delegate = qobject_cast<CellLooksDelegate*>(m_view->itemDelegate());
    QVERIFY(delegate);
    const auto optionFor = [&](int column) {
        QStyleOptionViewItem option;
        // The option is filled as the view would fill it before painting, so initStyleOption
        // starts from the view's palette and font.
        option.initFrom(m_view);
        option.widget = m_view;
        option.font = m_view->font();
        delegate->initStyleOption(&option, m_model->index(0, column));
        return option;
    };
    // Column 0 keeps the palette's text colour; the others are forced, with the Link column at
    // index 2 navy, In Title at 4 green for "Y" and In Description at 5 red for "N".
    const QColor expected[ResultColumnCount] = {
        m_view->palette().color(QPalette::Active, QPalette::Text),
        QColor(0, 0, 0),
        QColor(0, 0, 128),
        QColor(0, 0, 0),
        QColor(0, 128, 0),
        QColor(255, 0, 0),
        QColor(0, 0, 0),
        QColor(0, 0, 0),
        QColor(0, 0, 0),
        QColor(0, 0, 0),
        QColor(0, 0, 0)};
    for (int column = 0; column < ResultColumnCount; ++column) {
        const QStyleOptionViewItem option = optionFor(column);
        QCOMPARE(option.palette.color(QPalette::Active, QPalette::Text), expected[column]);
        // Only the Link column is underlined.
        QCOMPARE(option.font.underline(), column == ColumnLink);
    }
    // Column 0 keeps the view's own font.
    QCOMPARE(optionFor(0).font, m_view->font());
}

void ResultsViewTest::selectionHiddenWithoutFocus()
{
    FillThree(*m_model);
    m_view->selectRow(1);
    auto* delegate = qobject_cast<CellLooksDelegate*>(m_view->itemDelegate());
    const auto selectedShown = [&] {
        QStyleOptionViewItem option;
        option.initFrom(m_view);
        option.widget = m_view;
        // The selected state is set by hand, as the view would set it for a selected row; the
        // delegate is what may clear it.
        option.state |= QStyle::State_Selected;
        delegate->initStyleOption(&option, m_model->index(1, 3));
        return bool(option.state & QStyle::State_Selected);
    };
    // With the focus gone the delegate strips State_Selected, so the selected row is drawn as
    // unselected.
    m_view->clearFocus();
    QVERIFY(!m_view->hasFocus());
    QVERIFY(!selectedShown());
    m_view->activateWindow();
    m_view->setFocus();
    // QTRY_VERIFY waits, because the focus only returns once the window system has activated the
    // window.
    QTRY_VERIFY(m_view->hasFocus());
    QVERIFY(selectedShown());
}

void ResultsViewTest::clicks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Link of row 0")
        << 0 << int(ColumnLink) << QStringList{"http://www.youtube.com/watch?v=idA"};
    QTest::newRow("Link of row 2")
        << 2 << int(ColumnLink) << QStringList{"http://www.youtube.com/watch?v=idC"};
    // Only a Link cell opens anything; these other cells of filled rows open nothing.
    QTest::newRow("Title of row 0") << 0 << int(ColumnTitle) << QStringList{};
    QTest::newRow("# of row 1") << 1 << int(ColumnRank) << QStringList{};
    QTest::newRow("Views of row 1") << 1 << int(ColumnViews) << QStringList{};
    // Row 6 is past the three filled rows, so the click lands on empty viewport under the Link
    // column.
    QTest::newRow("empty area below the Link column") << 6 << int(ColumnLink) << QStringList{};
    // A column of -1 stands for a point 20 pixels right of the last column.
    QTest::newRow("empty area right of the columns") << 0 << -1 << QStringList{};
}

void ResultsViewTest::clicks()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    FillThree(*m_model);
    // All rows share the fixed default height, so row r is centred at r * rowHeight + rowHeight /
    // 2; with 30-pixel rows, row 2 is at y = 75.
    const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
    const int x = column < 0
                      ? m_view->horizontalHeader()->length() + 20
                      : m_view->columnViewportPosition(column) + m_view->columnWidth(column) / 2;
    const QPoint point(x, row * rowHeight + rowHeight / 2);
    // A point outside the viewport would test nothing, so the data rows are checked before
    // clicking.
    QVERIFY(m_view->viewport()->rect().contains(point));
    ClickAt(point);
    QCOMPARE(ShellOpen::TakeRecords(), expected);
}

void ResultsViewTest::emptyTableOpensNothing()
{
    // A point 5 pixels into the Link column near the top of the viewport, with no rows under it.
    const QPoint point(m_view->columnViewportPosition(ColumnLink) + 5, 5);
    ClickAt(point);
    QVERIFY(ShellOpen::TakeRecords().isEmpty());
}

// The cell is the one under the mouse cursor when the click is handled, not where it was
// pressed.
void ResultsViewTest::clickReadsCursorPosition()
{
    FillThree(*m_model);
    QCursor::setPos(m_view->viewport()->mapToGlobal(CellCentre(0, ColumnTitle)));
    // The event is at a Link cell while the cursor rests over a Title cell, so nothing opens.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, CellCentre(0, ColumnLink));
    QVERIFY(ShellOpen::TakeRecords().isEmpty());
    QCursor::setPos(m_view->viewport()->mapToGlobal(CellCentre(1, ColumnLink)));
    // The reverse: the event is at a Title cell and the cursor over row 1's Link, so row 1's
    // address opens.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, CellCentre(0, ColumnTitle));
    QCOMPARE(ShellOpen::TakeRecords(), QStringList{"http://www.youtube.com/watch?v=idB"});
}

void ResultsViewTest::doubleClickOpensOnce()
{
    FillThree(*m_model);
    const QPoint point = CellCentre(1, ColumnLink);
    QCursor::setPos(m_view->viewport()->mapToGlobal(point));
    // What the window system delivers: press, release, press, double click, release.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, point);
    // The second click arrives as a double-click event; neither it nor the final release may open
    // the link a second time.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(ShellOpen::TakeRecords(), QStringList{"http://www.youtube.com/watch?v=idB"});
}

void ResultsViewTest::clickAfterSortOpensRowShownThere()
{
    FillThree(*m_model);
    // The point is taken once, before sorting, so both clicks hit the same screen cell whichever
    // row it then shows.
    const QPoint firstLink = CellCentre(0, ColumnLink);
    m_view->SortByColumn(ColumnViews); // most views first: idB
    ClickAt(firstLink);
    m_view->SortByColumn(ColumnViews); // fewest first: idA
    ClickAt(firstLink);
    // Each address follows the row displayed at that point, not the row's place in the order of
    // insertion.
    QCOMPARE(ShellOpen::TakeRecords(), (QStringList{"http://www.youtube.com/watch?v=idB",
                                                    "http://www.youtube.com/watch?v=idA"}));
}

void ResultsViewTest::headerClickSorts()
{
    FillThree(*m_model);
    QHeaderView* header = m_view->horizontalHeader();
    // A point 10 pixels into the Views header section, halfway down the header.
    const QPoint views(header->sectionViewportPosition(ColumnViews) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, views);
    // The first header click sorts descending: idB with 30 views moves to row 0 and the sort state
    // records descending.
    QCOMPARE(m_model->Row(0).record->id, QStringLiteral("idB"));
    QVERIFY(m_state->SortDescending(ColumnViews));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, views);
    // A second click on the same header toggles to ascending, putting idA with 10 views first.
    QCOMPARE(m_model->Row(0).record->id, QStringLiteral("idA"));
    QVERIFY(!m_state->SortDescending(ColumnViews));
    // Clicks on the header go to the header's own viewport, so no link is opened.
    QVERIFY(ShellOpen::TakeRecords().isEmpty());
}

void ResultsViewTest::cursor()
{
    FillThree(*m_model);
    // Reads the cursor of the viewport, which the view switches as the mouse moves over cells.
    const auto shape = [&] { return m_view->viewport()->cursor().shape(); };
    QTest::mouseMove(m_view->viewport(), CellCentre(1, ColumnLink));
    QCOMPARE(shape(), Qt::PointingHandCursor);
    QTest::mouseMove(m_view->viewport(), CellCentre(1, ColumnTitle));
    QCOMPARE(shape(), Qt::ArrowCursor);
    QTest::mouseMove(m_view->viewport(), CellCentre(2, ColumnLink));
    QCOMPARE(shape(), Qt::PointingHandCursor);
    // A full repaint does not change it: the cursor follows the mouse, not the painting.
    m_view->viewport()->repaint();
    QCOMPARE(shape(), Qt::PointingHandCursor);
    // Near the bottom of the viewport under the Link column, below the three filled rows.
    QTest::mouseMove(m_view->viewport(), QPoint(m_view->columnViewportPosition(ColumnLink) + 5,
                                                m_view->viewport()->height() - 5));
    QCOMPARE(shape(), Qt::ArrowCursor);

    // Rows that go away from under a still mouse take the hand with them.
    const QPoint link = CellCentre(0, ColumnLink);
    // The global cursor and the move event are both put on the link, so the view sees the mouse
    // still resting there after the model changes.
    QCursor::setPos(m_view->viewport()->mapToGlobal(link));
    QTest::mouseMove(m_view->viewport(), link);
    QCOMPARE(shape(), Qt::PointingHandCursor);
    m_model->Clear();
    // Clear alone, with no mouse move, must give back the arrow.
    QCOMPARE(shape(), Qt::ArrowCursor);
    FillThree(*m_model);
    // Refilling puts a row back under the still mouse, and the hand returns.
    QCOMPARE(shape(), Qt::PointingHandCursor);
}

// Creates the application object and runs the test slots.
QTEST_MAIN(ResultsViewTest)
#include "tst_ResultsView.moc"
