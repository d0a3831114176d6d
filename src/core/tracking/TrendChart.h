#pragma once

#include "core/summary/SummaryChart.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

struct KeywordTrend;

// The trend chart as plain geometry in pixels (origin top left, y downwards), drawn by two thin
// renderers as the keyword chart is (TrendPainter in the window, the SVG writer in the exports).
// x: the runs' start times. The upper panel: one line per channel followed, position 1 at the
// top and the deepest position shown (20 at least, else in round steps) at the bottom, broken
// where the channel is not among the results; the lower panel: the
// median views per day.

struct TrendLine
{
    QString name;
    ChartRgb colour;
    // Runs of consecutive points; a gap where a value is missing.
    std::vector<std::vector<QPointF>> segments;
    std::vector<QPointF> markers;
};

struct TrendPanel
{
    QRectF plot;
    std::vector<QLineF> gridLines;
    std::vector<QLineF> axes;
    std::vector<QLineF> tickMarks;
    std::vector<ChartText> tickLabels;
    ChartText yTitle;
    std::vector<TrendLine> lines;
    // Says why the panel has no line; empty text when it has.
    ChartText note;
};

struct TrendLegendEntry
{
    QLineF swatch;
    ChartRgb colour;
    ChartText label;
};

struct TrendChartGeometry
{
    QSizeF size;
    ChartText title;
    TrendPanel positions;
    // Its tick labels include the dates under the x axis.
    TrendPanel views;
    std::vector<TrendLegendEntry> legend;
};

inline const QSizeF DefaultTrendChartSize(820.0, 540.0);

// The colour of the channel at index: a qualitative palette that colour-blind eyes tell apart,
// repeated after eight.
ChartRgb ChannelColour(int index);

// Lays out the trend for a picture of the given size. The same input always gives the same
// geometry.
TrendChartGeometry LayoutTrendChart(const KeywordTrend& trend, const QSizeF& size);
