/*
 * Chooses a text colour and an underline for each results column and writes them into a cell's
 * drawing options. The delegate does this for every cell it draws, and it also drops the selected
 * state while its view lacks the focus.
 */
#include "gui/table/CellLooks.h"

#include "core/VideoRecord.h"

#include <QWidget>

CellLook CellLookFor(int column, const QString& text)
{
    CellLook look;
    // Column 0 and columns outside the table stay unstyled, so the view's own palette and font
    // apply.
    if (column < 1 || column >= ResultColumnCount)
        return look;
    look.styled = true;
    look.colour = QColor(0, 0, 0);
    if (column == ColumnLink) {
        look.colour = QColor(0, 0, 128);
        look.underline = true;
    } else if (column == ColumnInTitle || column == ColumnInDescription) {
        look.colour = text == QStringLiteral("Y") ? QColor(0, 128, 0) : QColor(255, 0, 0);
    }
    return look;
}

void ApplyCellLook(QStyleOptionViewItem& option, const CellLook& look)
{
    if (!look.styled)
        return;
    // All three colour groups get the colour, so it holds whether the window is active or inactive
    // and the view enabled or disabled.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option.palette.setColor(group, QPalette::Text, look.colour);
    option.font.setBold(false);
    option.font.setItalic(false);
    option.font.setStrikeOut(false);
    option.font.setUnderline(look.underline);
    // The metrics follow the changed font, so eliding and size hints match the font that is drawn.
    option.fontMetrics = QFontMetrics(option.font);
}

void CellLooksDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    ApplyCellLook(*option, CellLookFor(index.column(), option->text));
    // A view that can't be reached through option->widget keeps the selected state. ResultsView
    // repaints on focus changes so that this takes effect.
    if (option->widget && !option->widget->hasFocus())
        option->state &= ~QStyle::State_Selected;
}
