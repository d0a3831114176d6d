/*
 * Draws a precomputed chart layout with QPainter: PaintChart paints the static layers back to
 * front and then the optional highlight, PaintHighlight adds a ring and a plated label for one
 * point, and DrawChartText places each text by its anchor, upright or rotated. Colours come from
 * ChartColours and from each text's own colour; fonts come from ChartFont.
 */
#include "gui/summary/ChartPainter.h"

#include "core/summary/SummaryChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace {

QColor ToColor(const ChartRgb& colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

QFont ChartFont(const ChartText& text)
{
    // The SVG names the same face; fontconfig stands in where Verdana is missing.
    QFont font(QStringLiteral("Verdana"));
    font.setStyleHint(QFont::SansSerif);
    // Fractional sizes are rounded and held to at least one pixel, so a 0.4 size still draws at 1
    // px instead of falling back to a default size.
    font.setPixelSize(qMax(1, qRound(text.fontSize)));
    font.setBold(text.bold);
    return font;
}

} // namespace

void PaintChart(QPainter& painter, const ChartGeometry& chart, int highlighted)
{
    // Everything below changes pen, brush and hints; the matching restore hands the caller its
    // painter unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Layers are painted back to front: the whole canvas first, then the tinted quadrant over it,
    // so later lines and points lie on top of both.
    painter.fillRect(QRectF(QPointF(0, 0), chart.size), ToColor(ChartColours::Background));
    painter.fillRect(chart.quadrant, ToColor(ChartColours::QuadrantTint));

    painter.setPen(QPen(ToColor(ChartColours::Grid), 1.0));
    for (const QLineF& line : chart.gridLines)
        painter.drawLine(line);
    painter.setPen(QPen(ToColor(ChartColours::Axis), 1.0));
    for (const QLineF& line : chart.axes)
        painter.drawLine(line);
    for (const QLineF& line : chart.tickMarks)
        painter.drawLine(line);
    for (const ChartText& label : chart.tickLabels)
        DrawChartText(painter, label);
    DrawChartText(painter, chart.xTitle);
    DrawChartText(painter, chart.yTitle);
    DrawChartText(painter, chart.quadrantLabel);

    const ChartLegend& legend = chart.legend;
    // The ramp runs from the bar's bottom edge to its top, so a stop at offset 0 colours the
    // bottom and one at 1 the top.
    QLinearGradient ramp(legend.bar.bottomLeft(), legend.bar.topLeft());
    for (const auto& [offset, colour] : legend.stops)
        ramp.setColorAt(offset, ToColor(colour));
    painter.setPen(QPen(ToColor(ChartColours::Axis), 0.5));
    painter.setBrush(ramp);
    painter.drawRect(legend.bar);
    painter.setBrush(Qt::NoBrush);
    DrawChartText(painter, legend.title);
    painter.setPen(QPen(ToColor(ChartColours::Axis), 1.0));
    for (const QLineF& tick : legend.ticks)
        painter.drawLine(tick);
    for (const ChartText& label : legend.labels)
        DrawChartText(painter, label);

    // The pen is set again on every pass because DrawChartText leaves the pen in the previous
    // label's colour.
    for (const ChartPoint& point : chart.points) {
        painter.setPen(QPen(ToColor(ChartColours::PointOutline), 1.0));
        painter.setBrush(ToColor(point.fill));
        painter.drawEllipse(point.centre, point.radius, point.radius);
        if (point.labelShown)
            DrawChartText(painter, point.label);
    }
    painter.setBrush(Qt::NoBrush);

    // Any index outside the point list, including the default -1, draws no highlight.
    if (highlighted >= 0 && highlighted < int(chart.points.size()))
        PaintHighlight(painter, chart.points[size_t(highlighted)]);
    painter.restore();
}

void PaintHighlight(QPainter& painter, const ChartPoint& point)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ToColor(ChartColours::Ink), 2.0));
    // The ring sits 3 px outside the point's radius with a 2 px pen, so it clears the point's own
    // 1 px outline.
    painter.drawEllipse(point.centre, point.radius + 3.0, point.radius + 3.0);
    // On a white plate, so it reads over whatever lies beneath.
    const QFont font = ChartFont(point.label);
    // The same anchor shift as DrawChartText, needed here to size the plate under the text.
    const double width = QFontMetricsF(font).horizontalAdvance(point.label.text);
    double left = point.label.position.x();
    if (point.label.anchor == ChartAnchor::Middle)
        left -= width / 2.0;
    else if (point.label.anchor == ChartAnchor::End)
        left -= width;
    // The plate runs from one font size above the baseline to 1.3 font sizes tall, padded 2 px
    // each side: for font size 10 at baseline y 50, it spans y 40 to 53.
    const QRectF plate(left - 2.0, point.label.position.y() - point.label.fontSize, width + 4.0,
                       point.label.fontSize * 1.3);
    // Alpha 230 of 255 lets a trace of the chart show through.
    painter.fillRect(plate, QColor(255, 255, 255, 230));
    DrawChartText(painter, point.label);
    painter.restore();
}

void DrawChartText(QPainter& painter, const ChartText& text)
{
    // An empty text draws nothing and leaves the painter's font and pen untouched.
    if (text.text.isEmpty())
        return;
    const QFont font = ChartFont(text);
    painter.setFont(font);
    painter.setPen(ToColor(text.colour));
    const double width = QFontMetricsF(font).horizontalAdvance(text.text);
    double shift = 0.0;
    // The shift moves the text left from its position: a 40 px wide text anchored Middle starts 20
    // px left of it, anchored End 40 px left.
    if (text.anchor == ChartAnchor::Middle)
        shift = -width / 2.0;
    else if (text.anchor == ChartAnchor::End)
        shift = -width;
    // A vertical text is drawn in a frame turned -90 degrees about its position, so it reads
    // bottom to top and the anchor shift runs along the rotated baseline, that is, up or down the
    // widget.
    if (text.vertical) {
        painter.save();
        painter.translate(text.position);
        painter.rotate(-90.0);
        painter.drawText(QPointF(shift, 0.0), text.text);
        painter.restore();
        return;
    }
    // Upright text keeps its baseline at the position's y.
    painter.drawText(text.position + QPointF(shift, 0.0), text.text);
}
