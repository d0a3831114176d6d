/*
 * A QTableView for the results model with fixed-height rows and designed column widths. A header
 * click sorts the model through SortResults with a shared SortState. A single left click on a Link
 * cell opens that row's watch page, and the press, double-click and release flags decide what
 * counts as one click. The cursor becomes a pointing hand over Link cells, rechecked on mouse
 * moves, scrolls and model changes, since rows can move under a still mouse. Focus changes repaint
 * the viewport, so the delegate can hide or show the selection.
 */
#include "gui/table/ResultsView.h"

#include "core/table/ResultsModel.h"
#include "core/table/Sorting.h"
#include "core/table/WatchPage.h"
#include "gui/platform/ShellOpen.h"
#include "gui/table/CellLooks.h"

#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>

// With no model or SortState, header clicks and link clicks do nothing until a model is set.
// SortState can only be given through the other constructor.
ResultsView::ResultsView(QWidget* parent) : QTableView(parent)
{
    SetUpTable();
}

ResultsView::ResultsView(ResultsModel* model, SortState* sortState, QWidget* parent)
    : QTableView(parent), m_sortState(sortState)
{
    SetUpTable();
    SetResultsModel(model);
}

ResultsView::~ResultsView() = default;

void ResultsView::SetUpTable()
{
    setObjectName(QStringLiteral("resultsView"));
    setAccessibleName(QStringLiteral("Results"));
    setShowGrid(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_looks = new CellLooksDelegate(this);
    setItemDelegate(m_looks);

    // A report list has no row headers, and rows of one fixed height keep 100,000 rows cheap.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    UpdateRowHeight();

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    connect(header, &QHeaderView::sectionClicked, this, &ResultsView::SortByColumn);

    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
}

void ResultsView::SetResultsModel(ResultsModel* model)
{
    // Setting the same model again returns early, so the connections below are not made twice. The
    // old model's connections to this view are removed before the switch.
    if (m_results == model)
        return;
    if (m_results)
        disconnect(m_results, nullptr, this, nullptr);
    m_results = model;
    QItemSelectionModel* oldSelection = selectionModel();
    setModel(model);
    // setModel makes a new selection model and leaves the old one to its owner, the view.
    if (oldSelection && oldSelection != selectionModel())
        delete oldSelection;
    // Widths are set again on every model change, so widths the user dragged are lost.
    SetUpColumns();
    if (model) {
        // The cursor follows the cell under it also when rows move under a still mouse.
        connect(model, &QAbstractItemModel::layoutChanged, this,
                &ResultsView::UpdateCursorFromMouse);
        connect(model, &QAbstractItemModel::modelReset, this, &ResultsView::UpdateCursorFromMouse);
        connect(model, &QAbstractItemModel::rowsInserted, this,
                &ResultsView::UpdateCursorFromMouse);
    }
    // Checked at once, because the cells under the mouse may have changed with the model.
    UpdateCursorFromMouse();
}

void ResultsView::SetUpColumns()
{
    const auto& columns = ResultColumns();
#ifdef Q_OS_WIN
    // There the header's least section width follows the style and font and can be wider than
    // a designed column (30 for "#"); the designed widths win.
    horizontalHeader()->setMinimumSectionSize(20);
#endif
    for (int column = 0; column < ResultColumnCount; ++column) {
        // The Title column gives up the vertical scroll bar's width. For example, a Title designed
        // at 400 pixels with a 17-pixel bar becomes 383.
        int width = columns[size_t(column)].width;
        // Room for the vertical scroll bar, so the designed columns fit without a horizontal one.
        if (column == ColumnTitle)
            width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        setColumnWidth(column, width);
    }
}

void ResultsView::UpdateRowHeight()
{
    // Font height plus 4 pixels. The minimum is set too, so a fixed section can't be smaller than
    // the text.
    const int height = fontMetrics().height() + 4;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void ResultsView::OpenClickedLink()
{
    if (!m_results)
        return;
    // Uses the cursor's position now rather than the release event's, and does nothing when the
    // cursor is outside the viewport. The row is checked against RowCount before Row is read. A
    // row with no record passes an empty id to WatchPageAddress.
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(point))
        return;
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.column() != ColumnLink || index.row() >= m_results->RowCount())
        return;
    const ResultRow& row = m_results->Row(index.row());
    ShellOpen::OpenAddress(WatchPageAddress(row.record ? row.record->id : QString()));
}

void ResultsView::SortByColumn(int column)
{
    if (!m_results || !m_sortState)
        return;
    // SortResults reorders the model itself. The header's sort indicator is hidden, so the view
    // shows no arrow.
    SortResults(*m_results, column, *m_sortState);
}

void ResultsView::mousePressEvent(QMouseEvent* event)
{
    // Any press sets the flag again, so a right press followed by a left release is not a click.
    m_leftPressed = event->button() == Qt::LeftButton;
    QTableView::mousePressEvent(event);
}

void ResultsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click ends no new click: one open per click.
    m_swallowRelease = event->button() == Qt::LeftButton;
    QTableView::mouseDoubleClickEvent(event);
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release first, so the selection is updated before a link opens.
    // Both flags are cleared on every release, whichever button.
    QTableView::mouseReleaseEvent(event);
    const bool click = event->button() == Qt::LeftButton && m_leftPressed && !m_swallowRelease;
    m_leftPressed = false;
    m_swallowRelease = false;
    if (click)
        OpenClickedLink();
}

void ResultsView::mouseMoveEvent(QMouseEvent* event)
{
    UpdateCursorAt(event->position().toPoint());
    QTableView::mouseMoveEvent(event);
}

bool ResultsView::viewportEvent(QEvent* event)
{
    // The cursor goes back to the arrow only if the hand was shown. m_handShown also spares a
    // setCursor call on every move.
    if (event->type() == QEvent::Leave && m_handShown) {
        m_handShown = false;
        viewport()->setCursor(Qt::ArrowCursor);
    }
    return QTableView::viewportEvent(event);
}

void ResultsView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The delegate draws the selection only while the view has the focus, so the visible cells are
    // redrawn when it changes.
    viewport()->update();
}

void ResultsView::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void ResultsView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateRowHeight();
}

void ResultsView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Scrolling moves cells under a still mouse, so the cursor is checked again.
    UpdateCursorFromMouse();
}

bool ResultsView::IsLinkCell(const QPoint& viewportPoint) const
{
    // Without a model nothing is a link. A point outside the viewport, such as the mouse over a
    // scroll bar, is not a link either.
    if (!m_results || !viewport()->rect().contains(viewportPoint))
        return false;
    const QModelIndex index = indexAt(viewportPoint);
    return index.isValid() && index.column() == ColumnLink;
}

void ResultsView::UpdateCursorAt(const QPoint& viewportPoint)
{
    const bool hand = IsLinkCell(viewportPoint);
    // The cursor is set only when the hand state flips.
    if (hand == m_handShown)
        return;
    m_handShown = hand;
    viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ResultsView::UpdateCursorFromMouse()
{
    UpdateCursorAt(viewport()->mapFromGlobal(QCursor::pos()));
}
