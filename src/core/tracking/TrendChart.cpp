/*
 * Turns a KeywordTrend into pixel geometry for a two-panel chart. LayoutTrendChart splits the
 * picture into an upper positions plot and a lower views plot, which share their left and right
 * edges, and maps each run's start time to one x used by both. It fills each panel through
 * AddFrame, AddLevel and MakeLine. Positions run downwards from 1 at the top to a rounded deepest
 * place, and views rise from 0 to a NiceCeiling of the largest median. Date labels and legend
 * entries are placed last, from the x values and the finished position lines.
 */
#include "core/tracking/TrendChart.h"

#include "core/tracking/KeywordTrend.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr double FontSize = ChartFontSize;
constexpr double MarkerRadius = 3.5;
// The position axis reaches at least this far down: a first page's places.
constexpr int LowestPosition = 20;

ChartText VerticalTitle(const QString& text, const QPointF& position)
{
    // The box MakeChartText computed for this text is cleared for the rotated title.
    ChartText title = MakeChartText(text, position, ChartAnchor::Middle);
    title.vertical = true;
    title.box = QRectF();
    return title;
}

// The text cut to fit width, with an ellipsis.
QString Fitted(const QString& text, double width)
{
    if (EstimatedTextWidth(text, FontSize) <= width)
        return text;
    QString cut = text;
    // Drops one character at a time from the end until the text plus the ellipsis fits; if nothing
    // fits, the result is the ellipsis alone.
    while (!cut.isEmpty() && EstimatedTextWidth(cut + QStringLiteral("\u2026"), FontSize) > width)
        cut.chop(1);
    return cut + QStringLiteral("\u2026");
}

// 1, 2 or 5 times a power of ten, at least value.
double NiceCeiling(double value)
{
    // Zero or negative, as when no median exists, gives 1, so the views axis never divides by
    // zero.
    if (value <= 0.0)
        return 1.0;
    // power is the power of ten at or below value. For example, 340 gives power 100, and the loop
    // returns 500, the first of 100, 200 and 500 that reaches 340; exactly 100 returns 100.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= value)
            return step * power;
    }
    return 10.0 * power;
}

void AddFrame(TrendPanel& panel)
{
    const QRectF& plot = panel.plot;
    // Only the left and bottom edges are drawn.
    panel.axes.push_back(QLineF(plot.bottomLeft(), plot.topLeft()));
    panel.axes.push_back(QLineF(plot.bottomLeft(), plot.bottomRight()));
}

void AddLevel(TrendPanel& panel, double y, const QString& label)
{
    const QRectF& plot = panel.plot;
    panel.gridLines.push_back(QLineF(plot.left(), y, plot.right(), y));
    // Each level gets a full-width grid line, a 4-pixel tick left of the plot and a right-aligned
    // label 7 pixels further left. The label is lowered by about a third of the font size so that
    // it sits centred on the line.
    panel.tickMarks.push_back(QLineF(plot.left() - 4.0, y, plot.left(), y));
    panel.tickLabels.push_back(
        MakeChartText(label, QPointF(plot.left() - 7.0, y + FontSize * 0.35), ChartAnchor::End));
}

// A line through the values that are there, broken where one is missing.
template <typename Value, typename ToY>
TrendLine MakeLine(const std::vector<double>& xs, const std::vector<Value>& values, ToY toY)
{
    TrendLine line;
    std::vector<QPointF> segment;
    for (size_t i = 0; i < values.size(); ++i) {
        // A missing entry closes the current segment; std::exchange hands it over and leaves
        // segment empty for the next run of values.
        if (!values[i]) {
            if (!segment.empty())
                line.segments.push_back(std::exchange(segment, {}));
            continue;
        }
        // xs must be at least as long as values, since xs[i] is read for each value present. Every
        // present point is also a marker, so a lone point between two gaps still shows.
        const QPointF point(xs[i], toY(double(*values[i])));
        segment.push_back(point);
        line.markers.push_back(point);
    }
    if (!segment.empty())
        line.segments.push_back(std::move(segment));
    return line;
}

} // namespace

ChartRgb ChannelColour(int index)
{
    static constexpr ChartRgb Palette[] = {
        {0, 114, 178}, {213, 94, 0},   {0, 158, 115}, {204, 121, 167},
        {230, 159, 0}, {86, 180, 233}, {0, 0, 0},     {153, 153, 51},
    };
    // size_t(index) wraps a negative index to a large number before the modulo, so any int picks
    // an entry; index 9 gives the second colour.
    return Palette[size_t(index) % std::size(Palette)];
}

TrendChartGeometry LayoutTrendChart(const KeywordTrend& trend, const QSizeF& size)
{
    TrendChartGeometry chart;
    chart.size = size;
    const double left = 64.0;
    // Room for the legend is kept on the right only when there are channels to list.
    const double legendWidth = trend.channels.isEmpty() ? 0.0 : 170.0;
    const double right = size.width() - 20.0 - legendWidth;
    const double top = 40.0;
    const double bottom = size.height() - 44.0;
    const double gap = 34.0;
    // The positions panel takes 62% of the height left after margins and gap, and at least 40
    // pixels. At 820 by 540 that is (496 - 40 - 34) * 0.62, about 261.6; the views panel keeps the
    // remaining 160.4.
    const double positionsHeight = std::max(40.0, (bottom - top - gap) * 0.62);
    chart.positions.plot = QRectF(QPointF(left, top), QPointF(right, top + positionsHeight));
    chart.views.plot = QRectF(QPointF(left, top + positionsHeight + gap), QPointF(right, bottom));
    chart.title = MakeChartText(Fitted(trend.keyword, size.width() - 40.0),
                                QPointF(size.width() / 2.0, 24.0), ChartAnchor::Middle, 14.0);
    chart.title.bold = true;

    // x: each run at its start time; a single run in the middle.
    std::vector<double> xs;
    const QRectF& plot = chart.positions.plot;
    if (!trend.points.empty()) {
        // The front and back points are taken as the earliest and latest runs.
        const qint64 first = trend.points.front().startedUtc.toMSecsSinceEpoch();
        const qint64 last = trend.points.back().startedUtc.toMSecsSinceEpoch();
        const double inset = 12.0;
        for (const TrendPoint& point : trend.points) {
            const qint64 at = point.startedUtc.toMSecsSinceEpoch();
            // x is proportional to time across the plot width, less a 12-pixel inset on each side.
            // When all runs share one start time, last > first fails and every x is the centre.
            xs.push_back(last > first ? plot.left() + inset +
                                            (plot.width() - 2.0 * inset) * double(at - first) /
                                                double(last - first)
                                      : plot.center().x());
        }
    }

    // The upper panel: positions.
    TrendPanel& positions = chart.positions;
    AddFrame(positions);
    // The axis goes down to the deepest position shown, in round steps past the first 20.
    int deepest = LowestPosition;
    for (const TrendPoint& point : trend.points) {
        for (const std::optional<int>& position : point.bestPositions)
            deepest = std::max(deepest, position.value_or(0));
    }
    // Past 20, the step is a nice ceiling of a fifth of deepest, giving about five levels. For
    // example, 37 gives 7.4, so step 10 and lowest (37 + 9) / 10 * 10 = 40. At 20 or below, the
    // step is 5 and lowest is 20.
    const int step = deepest > LowestPosition ? int(NiceCeiling(double(deepest) / 5.0)) : 5;
    const int lowest = (deepest + step - 1) / step * step;
    // Position 1 maps to the top and lowest to the bottom; lowest is at least 20, so the divisor
    // is never zero.
    const auto positionY = [&positions, lowest](double position) {
        return positions.plot.top() +
               positions.plot.height() * (position - 1.0) / double(lowest - 1);
    };
    // Level 1 is added on its own because the stepped levels start at step.
    AddLevel(positions, positionY(1), QStringLiteral("1"));
    for (int level = step; level <= lowest; level += step)
        AddLevel(positions, positionY(level), QString::number(level));
    positions.yTitle =
        VerticalTitle(QStringLiteral("Position"), QPointF(18.0, positions.plot.center().y()));
    // bestPositions is indexed by channel without a check, so every point needs one entry per
    // channel, and channelNames needs one name per channel.
    for (qsizetype c = 0; c < trend.channels.size(); ++c) {
        std::vector<std::optional<int>> values;
        for (const TrendPoint& point : trend.points)
            values.push_back(point.bestPositions[size_t(c)]);
        TrendLine line = MakeLine(xs, values, positionY);
        line.name = trend.channelNames[c];
        line.colour = ChannelColour(int(c));
        positions.lines.push_back(std::move(line));
    }
    // With channels but no points, the lines are still added empty and the legend still lists
    // them; only the note differs.
    if (trend.channels.isEmpty())
        positions.note =
            MakeChartText(QStringLiteral("Give your channels to follow their positions"),
                          positions.plot.center(), ChartAnchor::Middle);
    else if (trend.points.empty())
        positions.note = MakeChartText(QStringLiteral("No kept run searched this keyword"),
                                       positions.plot.center(), ChartAnchor::Middle);

    // The lower panel: median views per day, from 0 to a round ceiling.
    TrendPanel& views = chart.views;
    AddFrame(views);
    double highest = 0.0;
    for (const TrendPoint& point : trend.points) {
        if (point.medianViewsPerDay)
            highest = std::max(highest, *point.medianViewsPerDay);
    }
    // Only present medians count towards highest.
    const double ceiling = NiceCeiling(highest);
    const auto viewsY = [&views, ceiling](double value) {
        return views.plot.bottom() - views.plot.height() * value / ceiling;
    };
    for (double level : {0.0, ceiling / 2.0, ceiling})
        AddLevel(views, viewsY(level), QLocale(QLocale::English).toString(qint64(level)));
    views.yTitle =
        VerticalTitle(QStringLiteral("Views per day"), QPointF(18.0, views.plot.center().y()));
    std::vector<std::optional<double>> medians;
    for (const TrendPoint& point : trend.points)
        medians.push_back(point.medianViewsPerDay);
    TrendLine medianLine = MakeLine(xs, medians, viewsY);
    medianLine.name = QStringLiteral("Median views per day");
    medianLine.colour = ChartColours::Ink;
    // Without a single present median, the panel keeps no line and shows a note instead.
    if (!medianLine.markers.empty())
        views.lines.push_back(std::move(medianLine));
    else
        views.note = MakeChartText(QStringLiteral("No median views per day"), views.plot.center(),
                                   ChartAnchor::Middle);

    // Dates under the lower panel, thinned so that they do not overlap.
    double lastEnd = -1e9;
    for (size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        // Every run gets a tick under both panels, even when its date label is dropped below.
        for (TrendPanel* panel : {&positions, &views})
            panel->tickMarks.push_back(
                QLineF(x, panel->plot.bottom(), x, panel->plot.bottom() + 4.0));
        const ChartText label = MakeChartText(
            trend.points[i].startedUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")),
            QPointF(x, views.plot.bottom() + 18.0), ChartAnchor::Middle);
        // A date is kept only if it starts more than 6 pixels right of the last kept label's end.
        // lastEnd starts far to the left, so the first date is always kept.
        if (label.box.left() > lastEnd + 6.0) {
            views.tickLabels.push_back(label);
            lastEnd = label.box.right();
        }
    }

    // The legend: one entry per channel, beside the upper panel.
    const double legendLeft = right + 20.0;
    for (size_t c = 0; c < positions.lines.size(); ++c) {
        // Legend rows sit 20 pixels apart, starting 8 pixels below the top margin; the label width
        // leaves 30 pixels for the swatch and the gap.
        const double y = top + 8.0 + 20.0 * double(c);
        TrendLegendEntry entry;
        entry.colour = positions.lines[c].colour;
        entry.swatch = QLineF(legendLeft, y, legendLeft + 18.0, y);
        entry.label =
            MakeChartText(Fitted(positions.lines[c].name, legendWidth - 30.0),
                          QPointF(legendLeft + 24.0, y + FontSize * 0.35), ChartAnchor::Start);
        chart.legend.push_back(entry);
    }
    return chart;
}
