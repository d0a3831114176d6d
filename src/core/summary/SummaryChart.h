#pragma once

#include "core/summary/KeywordSummary.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <vector>

// The keyword chart as plain geometry in pixels (origin top left, y downwards): each keyword a
// point at x = Demand, y = Competition (each keyword's own, as its score took it), coloured by its
// score. Two thin renderers draw it, one
// with QPainter (the window) and one as SVG text (the exports), so both show the same picture.

struct ChartRgb
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    // "#rrggbb".
    QString Hex() const;
    friend bool operator==(const ChartRgb&, const ChartRgb&) = default;
};

// The fixed colours of the chart.
namespace ChartColours {
inline constexpr ChartRgb Background{255, 255, 255};
inline constexpr ChartRgb Ink{51, 51, 51};
inline constexpr ChartRgb Grid{224, 224, 224};
inline constexpr ChartRgb Axis{120, 120, 120};
inline constexpr ChartRgb QuadrantTint{236, 246, 238};
inline constexpr ChartRgb QuadrantInk{80, 128, 92};
inline constexpr ChartRgb PointOutline{40, 40, 40};
} // namespace ChartColours

// The score's colour: a sequential ramp from dark violet (0) through blue and green to yellow
// (100), readable by most colour-blind eyes. Scores outside 0 to 100 are clamped.
ChartRgb ScoreColour(double score);

// Where a text's position lies along the text: at its start, its middle or its end.
enum class ChartAnchor
{
    Start,
    Middle,
    End,
};

struct ChartText
{
    QString text;
    // On the baseline, at the anchor.
    QPointF position;
    ChartAnchor anchor = ChartAnchor::Start;
    // Pixel size of the font (a sans-serif face).
    double fontSize = 11.0;
    ChartRgb colour = ChartColours::Ink;
    bool bold = false;
    // Turned 90 degrees anticlockwise about position (reads from bottom to top).
    bool vertical = false;
    // The estimated box the text covers (unturned texts only; layout uses it to avoid overlaps).
    QRectF box;
};

struct ChartPoint
{
    // The keyword's index in the summaries the chart was laid out from.
    int summaryIndex = 0;
    QString keyword;
    double demand = 0.0;
    double competition = 0.0;
    int score = 0;
    QPointF centre;
    double radius = 0.0;
    ChartRgb fill;
    // False when no place near the point was free for its label; the keyword still goes with
    // the point (SVG title, the window's hover text).
    bool labelShown = false;
    ChartText label;
};

struct ChartLegend
{
    // The colour bar: score 100 at its top, 0 at its bottom.
    QRectF bar;
    // Colour stops along the bar, offset 0 (score 0) to 1 (score 100).
    std::vector<std::pair<double, ChartRgb>> stops;
    ChartText title;
    std::vector<QLineF> ticks;
    std::vector<ChartText> labels;
};

struct ChartGeometry
{
    QSizeF size;
    // The plotting area: Demand 0 to 1 from left to right, Competition 0 to 1 from bottom to top.
    QRectF plot;
    // The lower right quarter, tinted quietly, and its label.
    QRectF quadrant;
    ChartText quadrantLabel;
    std::vector<QLineF> gridLines;
    // The plot's left and bottom edges.
    std::vector<QLineF> axes;
    std::vector<QLineF> tickMarks;
    std::vector<ChartText> tickLabels;
    ChartText xTitle;
    ChartText yTitle;
    ChartLegend legend;
    // One per keyword that has a score, in the order of the summaries.
    std::vector<ChartPoint> points;
    // Says how many keywords have no score and so no point; empty text when none.
    ChartText note;

    // The point drawn on top under position (within slack pixels of its disc), or -1.
    int PointAt(const QPointF& position, double slack = 2.0) const;
};

// The size the exports draw the chart at.
inline const QSizeF DefaultChartSize(820.0, 520.0);

// Estimated width of a text in a sans-serif face of the pixel size (no font is measured: the
// core library has no fonts). Errs on the wide side.
double EstimatedTextWidth(const QString& text, double fontSize);

// The charts' text size, in pixels.
constexpr double ChartFontSize = 11.0;

// A text of the chart at a point, with its estimated box (from EstimatedTextWidth).
ChartText MakeChartText(const QString& text, const QPointF& position, ChartAnchor anchor,
                        double fontSize = ChartFontSize, ChartRgb colour = ChartColours::Ink);

// Lays out the chart of the summaries for a picture of the given size. Labels are placed in the
// order of score (highest first), each at the first of a few places around its point that
// overlaps no other label, point or the quadrant label; a label with no free place is hidden.
// The same input always gives the same geometry.
ChartGeometry LayoutChart(const std::vector<KeywordSummary>& summaries, const QSizeF& size);
