#pragma once

#include <QTableView>

class CellLooksDelegate;
class ResultsModel;
class SortState;

// The results table "resultsView": grid lines, read-only, one whole row selected at a time (hidden
// while the table has no focus), clickable headers that sort, and Link cells that open the
// video's watch page.
class ResultsView : public QTableView
{
    Q_OBJECT

public:
    explicit ResultsView(QWidget* parent = nullptr);
    ResultsView(ResultsModel* model, SortState* sortState, QWidget* parent = nullptr);
    ~ResultsView() override;

    void SetResultsModel(ResultsModel* model);
    ResultsModel* Results() const { return m_results; }
    // The sort state outlives the view's contents; the owner keeps it.
    void SetSortState(SortState* sortState) { m_sortState = sortState; }
    SortState* Sorting() const { return m_sortState; }

    // A left click in the table: opens the watch page when the cell under the mouse cursor's
    // current position is the Link cell of a row.
    void OpenClickedLink();
    // A click on the header of column: sorts by it.
    void SortByColumn(int column);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void SetUpTable();
    void SetUpColumns();
    void UpdateRowHeight();
    bool IsLinkCell(const QPoint& viewportPoint) const;
    void UpdateCursorAt(const QPoint& viewportPoint);
    void UpdateCursorFromMouse();

    ResultsModel* m_results = nullptr;
    SortState* m_sortState = nullptr;
    CellLooksDelegate* m_looks = nullptr;
    bool m_handShown = false;
    bool m_leftPressed = false;
    bool m_swallowRelease = false;
};
