#pragma once

#include <QTableView>

// A table whose first column stays in view while the others scroll sideways: a second view over
// the left edge shows that column alone, with the same model, selection, rows, sort and
// context menu as the table under it.
class FrozenColumnTableView : public QTableView
{
    Q_OBJECT

public:
    explicit FrozenColumnTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The view that shows the first column.
    QTableView* FrozenView() const { return m_frozen; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void PlaceFrozenView();
    void ShowFirstColumnOnly();

    QTableView* m_frozen;
};
