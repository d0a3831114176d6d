/*
 * Lays a second QTableView, a child of the table, over the table's left edge, showing only column
 * 0. The two views share the model and the selection model. Signal connections keep the vertical
 * scroll, row heights, column 0's width, the sort arrow and right-click menus in step. setModel
 * must go through this class so the overlay gets the same model, and ShowFirstColumnOnly runs
 * again on column inserts and model resets. PlaceFrozenView fits the overlay after every resize
 * and geometry update, while moveCursor and scrollTo keep the current cell from hiding under it.
 */
#include "gui/desktop/FrozenColumnTableView.h"

#include <QHeaderView>
#include <QScrollBar>

FrozenColumnTableView::FrozenColumnTableView(QWidget* parent)
    : QTableView(parent), m_frozen(new QTableView(this))
{
    m_frozen->setObjectName(QStringLiteral("frozenColumn"));
    // The overlay never takes focus, so keys always go to the table. Its own scroll bars are off,
    // and it moves only through the connections below.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setHorizontalScrollMode(ScrollPerPixel);
    m_frozen->setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setEditTriggers(NoEditTriggers);
    // The table's viewport goes under the overlay, so the overlay paints on top of column 0.
    viewport()->stackUnder(m_frozen);

    // One vertical position for both.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // QAbstractSlider emits valueChanged only when the value really changes, so these two
    // connections do not loop.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Only column 0's width is copied, and the overlay is placed again because its width is that
    // column's.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section == 0) {
                    m_frozen->setColumnWidth(0, size);
                    PlaceFrozenView();
                }
            });
    // Each row's height is copied by its index, so rows stay level in both views.
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) { m_frozen->setRowHeight(section, size); });
    // The frozen header sorts as the table's own does, and both show the same arrow.
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // A click on the overlay's header sorts the table. A second click on the column already
        // sorted ascending sorts it descending; any other click sorts ascending. For example, with
        // column 0 ascending, a click there gives column 0 descending.
        if (!isSortingEnabled())
            return;
        const QHeaderView* header = horizontalHeader();
        const Qt::SortOrder order = header->sortIndicatorSection() == section &&
                                            header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortByColumn(section, order);
    });
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                // The overlay shows the arrow only while the table's header shows one.
                m_frozen->horizontalHeader()->setSortIndicatorShown(
                    horizontalHeader()->isSortIndicatorShown());
                m_frozen->horizontalHeader()->setSortIndicator(section, order);
            });
    // A right click on the first column is the table's.
    m_frozen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_frozen, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // Sent only when the table uses a custom menu. The position is mapped through global
        // coordinates into the table's viewport, so receivers handle it as a click on the table.
        if (contextMenuPolicy() == Qt::CustomContextMenu)
            Q_EMIT customContextMenuRequested(
                viewport()->mapFromGlobal(m_frozen->viewport()->mapToGlobal(position)));
    });
}

void FrozenColumnTableView::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    // The overlay takes the table's selection model, so a selection in either view shows in both.
    // This has to come after QTableView::setModel, which makes a new selection model.
    m_frozen->setModel(model);
    m_frozen->setSelectionModel(selectionModel());
    if (model) {
        connect(model, &QAbstractItemModel::columnsInserted, this,
                &FrozenColumnTableView::ShowFirstColumnOnly);
        connect(model, &QAbstractItemModel::modelReset, this,
                &FrozenColumnTableView::ShowFirstColumnOnly);
    }
    ShowFirstColumnOnly();
}

void FrozenColumnTableView::ShowFirstColumnOnly()
{
    // With no model there is nothing to hide or copy.
    if (!model())
        return;
    // These settings are copied from the table on each call, so ones set after construction reach
    // the overlay at the next model change.
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setAlternatingRowColors(alternatingRowColors());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // Hides columns 1 to count-1; column 0 is never hidden.
    for (int column = 1; column < model()->columnCount(); ++column)
        m_frozen->setColumnHidden(column, true);
    m_frozen->setColumnWidth(0, columnWidth(0));
    PlaceFrozenView();
}

void FrozenColumnTableView::PlaceFrozenView()
{
    // The overlay starts after the vertical header, when that is shown, and the frame. Its height
    // covers the header and the viewport, so it lies exactly over the table's column 0.
    const int header = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    m_frozen->setGeometry(header + frameWidth(), frameWidth(), columnWidth(0),
                          viewport()->height() + horizontalHeader()->height());
    // The same header height keeps the rows of both views level.
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setAlternatingRowColors(alternatingRowColors());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
}

void FrozenColumnTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    PlaceFrozenView();
}

void FrozenColumnTableView::updateGeometries()
{
    QTableView::updateGeometries();
    PlaceFrozenView();
}

QModelIndex FrozenColumnTableView::moveCursor(CursorAction cursorAction,
                                              Qt::KeyboardModifiers modifiers)
{
    // After a move to the left, a cell whose left edge falls inside column 0's width would be
    // hidden. The scroll bar moves back by that overlap: with the value at 300, the cell's x at 40
    // and the frozen width at 100, the value becomes 300+40-100 = 240, and the cell now starts at
    // x 100.
    const QModelIndex current = QTableView::moveCursor(cursorAction, modifiers);
    // A cell that would end under the first column scrolls out from under it.
    if (cursorAction == MoveLeft && current.column() > 0 &&
        visualRect(current).topLeft().x() < m_frozen->columnWidth(0)) {
        const int position = horizontalScrollBar()->value() + visualRect(current).topLeft().x() -
                             m_frozen->columnWidth(0);
        horizontalScrollBar()->setValue(position);
    }
    return current;
}

void FrozenColumnTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // The first column is always in view: only the rows move for it.
    if (index.column() > 0) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // For a column 0 index the table could scroll sideways back to the start. Restoring the
    // horizontal value keeps only the vertical scroll.
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(sideways);
}
