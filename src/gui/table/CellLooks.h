#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Font colour and underline of a results cell. Column 0 has no look of its own: it keeps the
// view's font and text colour.
struct CellLook
{
    bool styled = false;
    QColor colour;
    bool underline = false;
};

// The look of the cell of column holding text: Link navy and underlined; In Title and
// In Description green for exactly "Y", red otherwise; every other column black.
CellLook CellLookFor(int column, const QString& text);

// Puts the look into a cell's drawing options; the background is left alone.
void ApplyCellLook(QStyleOptionViewItem& option, const CellLook& look);

// Draws the results cells with their looks, and hides the selection while the view does not
// have the focus.
class CellLooksDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Public so that the looks can be checked without painting.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
