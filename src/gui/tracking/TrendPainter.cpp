/*
 * Draws a precomputed trend-chart layout with QPainter: background, title, positions panel, views
 * panel and legend, in that order, so later items lie on top. Every coordinate comes from the
 * geometry; nothing is measured here.
 */
#include "gui/tracking/TrendPainter.h"

#include "core/tracking/TrendChart.h"
#include "gui/summary/ChartPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor ToColor(const ChartRgb& colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

// Grid lines go first so the axes, ticks and data lines cover them.
void PaintPanel(QPainter& painter, const TrendPanel& panel)
{
    painter.setPen(QPen(ToColor(ChartColours::Grid), 1.0));
    for (const QLineF& line : panel.gridLines)
        painter.drawLine(line);
    painter.setPen(QPen(ToColor(ChartColours::Axis), 1.0));
    for (const QLineF& line : panel.axes)
        painter.drawLine(line);
    for (const QLineF& line : panel.tickMarks)
        painter.drawLine(line);
    for (const ChartText& label : panel.tickLabels)
        DrawChartText(painter, label);
    DrawChartText(painter, panel.yTitle);
    for (const TrendLine& line : panel.lines) {
        QPainterPath path;
        // Each segment starts its own subpath with moveTo, so a gap between segments stays open
        // instead of being bridged by a line.
        for (const std::vector<QPointF>& segment : line.segments) {
            for (size_t i = 0; i < segment.size(); ++i) {
                if (i == 0)
                    path.moveTo(segment[i]);
                else
                    path.lineTo(segment[i]);
            }
        }
        // No brush while stroking, or the path would be filled. The brush is then set to the
        // line's colour, giving solid markers of radius 3.5 outlined by the same 2-pixel pen.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ToColor(line.colour), 2.0));
        painter.drawPath(path);
        painter.setBrush(ToColor(line.colour));
        for (const QPointF& marker : line.markers)
            painter.drawEllipse(marker, 3.5, 3.5);
    }
    // Resets the brush so the drawing that follows does not inherit the marker fill.
    painter.setBrush(Qt::NoBrush);
    DrawChartText(painter, panel.note);
}

} // namespace

void PaintTrendChart(QPainter& painter, const TrendChartGeometry& chart)
{
    // save and restore leave the caller's painter state as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRectF(QPointF(0, 0), chart.size), ToColor(ChartColours::Background));
    DrawChartText(painter, chart.title);
    PaintPanel(painter, chart.positions);
    PaintPanel(painter, chart.views);
    for (const TrendLegendEntry& entry : chart.legend) {
        painter.setPen(QPen(ToColor(entry.colour), 3.0));
        painter.drawLine(entry.swatch);
        DrawChartText(painter, entry.label);
    }
    painter.restore();
}
