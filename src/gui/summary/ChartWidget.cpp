/*
 * Keeps the summaries and their layout for the widget's current size, caches the unhighlighted
 * chart in a pixmap matched to the device pixel ratio, and paints the selected and hovered rings
 * over it on each paint. Layout is redone on new summaries and on every resize, which also drops
 * the cache and the hover. Mouse positions map to point indexes through ChartGeometry::PointAt;
 * selection and signals use summary indexes, translated back by PointOfSummary. The two text
 * functions at the end format a summary's cells by column caption.
 */
#include "gui/summary/ChartWidget.h"

#include "gui/summary/ChartPainter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("summaryChart"));
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and hovering
    // would show nothing.
    setMouseTracking(true);
    // paintEvent covers every pixel with the cached pixmap, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lays out the empty summary list so that m_chart is valid before the first paint.
    Relayout();
}

void ChartWidget::SetSummaries(std::vector<KeywordSummary> summaries)
{
    m_summaries = std::move(summaries);
    // A selection is kept only while its index still lies inside the new list; otherwise it is
    // cleared.
    if (m_selected >= int(m_summaries.size()))
        m_selected = -1;
    Relayout();
}

void ChartWidget::SetSelected(int summaryIndex)
{
    // Setting the same selection again causes no repaint.
    if (summaryIndex == m_selected)
        return;
    m_selected = summaryIndex;
    update();
}

QSize ChartWidget::sizeHint() const
{
    return DefaultChartSize.toSize();
}

QSize ChartWidget::minimumSizeHint() const
{
    return QSize(320, 220);
}

void ChartWidget::Relayout()
{
    // Point indexes can change with any new layout, so the cache is dropped and the hover cleared
    // along with it.
    m_chart = LayoutChart(m_summaries, QSizeF(size()));
    m_picture = QPixmap();
    m_hovered = -1;
    update();
}

// Linear search from a summary index to its point index; -1 when that keyword has no point, so the
// caller draws no ring.
int ChartWidget::PointOfSummary(int summaryIndex) const
{
    for (size_t i = 0; i < m_chart.points.size(); ++i) {
        if (m_chart.points[i].summaryIndex == summaryIndex)
            return int(i);
    }
    return -1;
}

void ChartWidget::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    // The cache is rebuilt when the widget's size or its pixel ratio has changed: a 400x300 widget
    // at ratio 2 needs an 800x600 pixmap.
    if (m_picture.isNull() || m_picture.size() != size() * ratio) {
        m_picture = QPixmap(size() * ratio);
        // With the ratio set, PaintChart keeps drawing in logical coordinates while the pixmap
        // holds device pixels.
        m_picture.setDevicePixelRatio(ratio);
        QPainter picture(&m_picture);
        PaintChart(picture, m_chart);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    const int selected = PointOfSummary(m_selected);
    // A selected point that is also hovered gets its ring once, from the hover below.
    if (selected >= 0 && selected != m_hovered)
        PaintHighlight(painter, m_chart.points[size_t(selected)]);
    // The hover ring is painted last so its plate lies over the selection's.
    if (m_hovered >= 0)
        PaintHighlight(painter, m_chart.points[size_t(m_hovered)]);
}

void ChartWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void ChartWidget::SetHovered(int pointIndex, const QPoint& globalPosition)
{
    // The signal and the repaint come only when the hovered point changes; the tooltip below is
    // refreshed on every move so it follows the cursor.
    if (pointIndex != m_hovered) {
        m_hovered = pointIndex;
        update();
        // Listeners get the summary index, not the point index.
        Q_EMIT PointHovered(pointIndex < 0 ? -1 : m_chart.points[size_t(pointIndex)].summaryIndex);
    }
    // Leaving every point restores the arrow and hides the tooltip; the position is not used then.
    if (pointIndex < 0) {
        setCursor(Qt::ArrowCursor);
        QToolTip::hideText();
        return;
    }
    setCursor(Qt::PointingHandCursor);
    const ChartPoint& point = m_chart.points[size_t(pointIndex)];
    // summaryIndex of a laid-out point indexes m_summaries, from which that layout was built.
    QToolTip::showText(globalPosition, SummaryRowTooltip(m_summaries[size_t(point.summaryIndex)]),
                       this);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    SetHovered(m_chart.PointAt(event->position()), event->globalPosition().toPoint());
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; other buttons keep the base behaviour.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int point = m_chart.PointAt(event->position());
    // A click off every point leaves the selection as it was.
    if (point < 0)
        return;
    const int summaryIndex = m_chart.points[size_t(point)].summaryIndex;
    // The selection is updated before the signal, so a slot that reads Selected() already sees the
    // new keyword.
    SetSelected(summaryIndex);
    Q_EMIT PointClicked(summaryIndex);
}

void ChartWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Clears the hover, emits PointHovered(-1) if a point was hovered, and hides the tooltip.
    SetHovered(-1, QPoint());
}

namespace {

// The channel figures come from a run's extras only: rows opened from a project file never have
// them, so an empty one is left out rather than shown as "-".
bool ShownInHoverText(const QStringList& cells, int column)
{
    // Columns before SummaryMedianSubscribers are always shown; from there on, only when their
    // cell is not empty.
    return column < SummaryMedianSubscribers || !cells[column].isEmpty();
}

} // namespace

QString SummaryRowTooltip(const KeywordSummary& summary)
{
    const QStringList cells = SummaryCells(summary);
    // The keyword leads in bold; it and every caption and value are HTML-escaped because the
    // tooltip is rich text.
    QString text = QStringLiteral("<qt><b>%1</b>").arg(cells[SummaryKeyword].toHtmlEscaped());
    for (int column = SummaryVideos; column < SummaryColumnCount; ++column) {
        if (!ShownInHoverText(cells, column))
            continue;
        // An empty cell that is still shown, that is, one before the channel figures, reads as
        // "-".
        const QString value = cells[column].isEmpty() ? QStringLiteral("-") : cells[column];
        text += QStringLiteral("<br>%1: %2")
                    .arg(SummaryColumnCaptions()[size_t(column)].toHtmlEscaped(),
                         value.toHtmlEscaped());
    }
    return text + QStringLiteral("</qt>");
}

QString SummaryRowLine(const KeywordSummary& summary)
{
    const QStringList cells = SummaryCells(summary);
    QStringList parts;
    // Uses the same columns and the same "-" as the tooltip, but without escaping, because the
    // line is plain text.
    for (int column = SummaryVideos; column < SummaryColumnCount; ++column)
        if (ShownInHoverText(cells, column))
            parts.append(SummaryColumnCaptions()[size_t(column)] + u' ' +
                         (cells[column].isEmpty() ? QStringLiteral("-") : cells[column]));
    // Parts are joined with ", " after the keyword: "keyword: Videos 20, Results 1000".
    return cells[SummaryKeyword] + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}
