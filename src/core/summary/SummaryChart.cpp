/*
 * Lays out a scatter chart of keyword summaries as plain geometry, with no drawing done here. Each
 * scored keyword becomes a disc placed by demand across and competition up, coloured by its score
 * along a nine-stop ramp. LayoutChart first fixes the plot rectangle from the size and margins. It
 * then builds the quadrant label, ticks, axis titles, legend and points, and calls PlaceLabels
 * last, which needs every disc and the quadrant label already in place. Text widths are estimated
 * from per-character em widths, not measured from fonts, and MakeChartText turns a position and
 * anchor into the box used for overlap tests.
 */
#include "core/summary/SummaryChart.h"

#include "core/platform/LocaleFacts.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

constexpr double FontSize = ChartFontSize;
constexpr double TitleFontSize = 12.0;
constexpr double NoteFontSize = 10.0;
constexpr double PointRadius = 5.0;
constexpr double LabelGap = 3.0;
constexpr double MaxLabelWidth = 160.0;

constexpr double MarginLeft = 64.0;
constexpr double MarginTop = 24.0;
constexpr double MarginBottom = 50.0;
constexpr double NoteHeight = 18.0;
constexpr double LegendWidth = 76.0;

// Nine evenly spaced colours of a perceptually uniform violet-blue-green-yellow ramp.
constexpr std::array<ChartRgb, 9> RampStops{{
    {68, 1, 84},
    {71, 45, 123},
    {59, 82, 139},
    {44, 114, 142},
    {33, 144, 140},
    {39, 173, 129},
    {92, 200, 99},
    {170, 220, 50},
    {253, 231, 37},
}};

// Parts of an em that a character of a Verdana-like face is wide, rounded up.
double CharacterWidth(char32_t c)
{
    // ASCII falls into narrow, medium, wide and capital classes. Every other character gets 0.7 of
    // an em unless it lies in the full-width ranges below.
    if (c < 0x80) {
        if (QStringView(u"ijl.,:;'|!").contains(QChar(char16_t(c))))
            return 0.32;
        if (c == u' ' || QStringView(u"ftrI()[]-").contains(QChar(char16_t(c))))
            return 0.42;
        if (c == u'm' || c == u'w' || c == u'M' || c == u'W')
            return 0.95;
        if (c >= u'A' && c <= u'Z')
            return 0.74;
        return 0.64;
    }
    // East Asian scripts, full-width forms and pictographs take a whole em.
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x1F000)
        return 1.0;
    return 0.7;
}

// The text cut to fit the width, with an ellipsis where it was cut.
QString FitText(const QString& text, double fontSize, double width)
{
    if (EstimatedTextWidth(text, fontSize) <= width)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    // The ellipsis width is reserved first, so the cut text plus the ellipsis still fits.
    double used = CharacterWidth(U'\u2026') * fontSize;
    qsizetype end = 0;
    while (end < text.size()) {
        qsizetype next = end + 1;
        char32_t c = text[end].unicode();
        // A surrogate pair is measured and kept as one character, so the cut never falls between
        // its halves.
        if (text[end].isHighSurrogate() && next < text.size() && text[next].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[end], text[next]);
            ++next;
        }
        const double add = CharacterWidth(c) * fontSize;
        // Stops at the first character that would overflow. If nothing fits, the result is the
        // ellipsis alone.
        if (used + add > width)
            break;
        used += add;
        end = next;
    }
    return text.left(end) + ellipsis;
}

// The boxes placed so far, bucketed by a coarse grid, so a test looks at nearby boxes only.
class BoxGrid
{
public:
    // There is at least one column and one row, even for an area smaller than a cell. For example,
    // a plot 320 wide with 32-unit cells has 10 columns.
    BoxGrid(const QRectF& area, double cellSize)
        : m_area(area), m_cellSize(cellSize),
          m_columns(std::max(1, int(std::ceil(area.width() / cellSize)))),
          m_rows(std::max(1, int(std::ceil(area.height() / cellSize)))),
          m_cells(size_t(m_columns) * size_t(m_rows))
    {
    }

    void Add(const QRectF& box)
    {
        // Boxes are stored once and the cells hold indexes into them, so a box spanning several
        // cells is not copied.
        const int index = int(m_boxes.size());
        m_boxes.push_back(box);
        ForCells(box, [&](size_t cell) { m_cells[cell].push_back(index); });
    }

    bool Overlaps(const QRectF& box) const
    {
        bool found = false;
        // Every box in every cell the test box touches is checked. A box listed in several of
        // those cells may be tested more than once, which does not change the answer.
        ForCells(box, [&](size_t cell) {
            for (int index : m_cells[cell]) {
                if (!found && m_boxes[size_t(index)].intersects(box))
                    found = true;
            }
        });
        return found;
    }

private:
    template <typename Visit> void ForCells(const QRectF& box, Visit visit) const
    {
        int left, top, right, bottom;
        CellRange(box, left, top, right, bottom);
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                visit(size_t(row) * size_t(m_columns) + size_t(column));
    }
    void CellRange(const QRectF& box, int& left, int& top, int& right, int& bottom) const
    {
        const auto clampColumn = [&](double x) {
            // Coordinates outside the area are clamped to the edge cells, so discs sticking out
            // past the plot's edge still land in a cell.
            return std::clamp(int(std::floor((x - m_area.left()) / m_cellSize)), 0, m_columns - 1);
        };
        const auto clampRow = [&](double y) {
            return std::clamp(int(std::floor((y - m_area.top()) / m_cellSize)), 0, m_rows - 1);
        };
        left = clampColumn(box.left());
        right = clampColumn(box.right());
        top = clampRow(box.top());
        bottom = clampRow(box.bottom());
    }

    QRectF m_area;
    double m_cellSize;
    int m_columns;
    int m_rows;
    std::vector<std::vector<int>> m_cells;
    std::vector<QRectF> m_boxes;
};

QRectF DiscBox(const ChartPoint& point)
{
    return QRectF(point.centre.x() - point.radius, point.centre.y() - point.radius,
                  2.0 * point.radius, 2.0 * point.radius);
}

// Places the labels, highest score first; each takes the first free place around its point.
void PlaceLabels(ChartGeometry& chart)
{
    // Indexes are sorted, not the points, so chart.points keeps its order and summaryIndex stays
    // valid. stable_sort keeps table order among equal scores.
    std::vector<size_t> order(chart.points.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return chart.points[a].score > chart.points[b].score;
    });

    // Every disc and the quadrant label go in before any label, so a label avoids all discs, even
    // those of lower-scored points.
    BoxGrid placed(chart.plot, 32.0);
    for (const ChartPoint& point : chart.points)
        placed.Add(DiscBox(point));
    placed.Add(chart.quadrantLabel.box);

    // A label may take a third of the plot, kept within 40 and MaxLabelWidth. For example, a plot
    // 300 wide gives 100.
    const double labelWidth = std::min(MaxLabelWidth, std::max(40.0, chart.plot.width() / 3.0));
    for (size_t index : order) {
        ChartPoint& point = chart.points[index];
        const QString text = FitText(point.keyword, FontSize, labelWidth);
        const double x = point.centre.x();
        const double y = point.centre.y();
        const double r = point.radius;
        // Lowers the baseline by about a third of the font size, so side labels sit level with the
        // point's centre.
        const double baselineShift = FontSize * 0.35;
        struct Place
        {
            QPointF position;
            ChartAnchor anchor;
        };
        // The places are tried in order: right, left, above, below, then the four diagonal
        // corners.
        const std::array<Place, 8> places{{
            {{x + r + LabelGap, y + baselineShift}, ChartAnchor::Start},
            {{x - r - LabelGap, y + baselineShift}, ChartAnchor::End},
            {{x, y - r - LabelGap - FontSize * 0.3}, ChartAnchor::Middle},
            {{x, y + r + LabelGap + FontSize * 0.95}, ChartAnchor::Middle},
            {{x + r, y - r - LabelGap}, ChartAnchor::Start},
            {{x + r, y + r + FontSize * 0.95}, ChartAnchor::Start},
            {{x - r, y - r - LabelGap}, ChartAnchor::End},
            {{x - r, y + r + FontSize * 0.95}, ChartAnchor::End},
        }};
        // The first place is stored even when no place turns out free, so a hidden label still has
        // its text and a position.
        point.label = MakeChartText(text, places[0].position, places[0].anchor);
        point.labelShown = false;
        for (const Place& place : places) {
            ChartText label = MakeChartText(text, place.position, place.anchor);
            // A place must lie wholly inside the plot and clear every box placed so far.
            if (!chart.plot.contains(label.box) || placed.Overlaps(label.box))
                continue;
            placed.Add(label.box);
            point.label = std::move(label);
            point.labelShown = true;
            break;
        }
    }
}

} // namespace

QString ChartRgb::Hex() const
{
    // Each channel is written as two hex digits, zero-padded, so 5 becomes 05.
    return QStringLiteral("#%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'));
}

ChartRgb ScoreColour(double score)
{
    // NaN falls to 0 and scores outside 0 to 100 are clamped. For example, score 60 gives t 0.6
    // and scaled 4.8, so stops 4 and 5 are mixed with f 0.8.
    const double t = std::clamp(std::isnan(score) ? 0.0 : score / 100.0, 0.0, 1.0);
    const double scaled = t * double(RampStops.size() - 1);
    // Capping low at the second-to-last stop lets score 100 use stops 7 and 8 with f 1, which
    // gives the last stop without reading past the table.
    const size_t low = std::min(size_t(scaled), RampStops.size() - 2);
    const double f = scaled - double(low);
    const ChartRgb& a = RampStops[low];
    const ChartRgb& b = RampStops[low + 1];
    const auto mix = [&](std::uint8_t from, std::uint8_t to) {
        return std::uint8_t(std::lround(double(from) + (double(to) - double(from)) * f));
    };
    return ChartRgb{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

double EstimatedTextWidth(const QString& text, double fontSize)
{
    double width = 0.0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Widths are summed in ems and scaled once by the font size.
        width += CharacterWidth(c);
    }
    return width * fontSize;
}

ChartText MakeChartText(const QString& text, const QPointF& position, ChartAnchor anchor,
                        double fontSize, ChartRgb colour)
{
    const double width = EstimatedTextWidth(text, fontSize);
    double left = position.x();
    if (anchor == ChartAnchor::Middle)
        left -= width / 2.0;
    else if (anchor == ChartAnchor::End)
        left -= width;
    ChartText made;
    made.text = text;
    made.position = position;
    made.anchor = anchor;
    made.fontSize = fontSize;
    made.colour = colour;
    // The box top is the baseline less 0.95 of the font size and its height is 1.25 of it, so it
    // covers the text above and below the baseline. For example, width 60 centred at x 100 gives
    // left 70.
    made.box = QRectF(left, position.y() - fontSize * 0.95, width, fontSize * 1.25);
    return made;
}

int ChartGeometry::PointAt(const QPointF& position, double slack) const
{
    // Searches from the last point back, so where discs overlap the later point wins. Returns -1
    // when the position lies outside every disc widened by slack.
    for (size_t i = points.size(); i-- > 0;) {
        const ChartPoint& point = points[i];
        const QPointF d = position - point.centre;
        const double reach = point.radius + slack;
        // Squared distances are compared, so no square root is needed.
        if (d.x() * d.x() + d.y() * d.y() <= reach * reach)
            return int(i);
    }
    return -1;
}

ChartGeometry LayoutChart(const std::vector<KeywordSummary>& summaries, const QSizeF& size)
{
    ChartGeometry chart;
    chart.size = size;
    const QLocale locale = CurrentLocale();

    int unscored = 0;
    // A keyword with no score has no views per day. Any such keyword adds a note line below the
    // plot.
    for (const KeywordSummary& summary : summaries)
        unscored += summary.Score() ? 0 : 1;

    const double bottomMargin = MarginBottom + (unscored > 0 ? NoteHeight : 0.0);
    // The plot keeps at least 10 by 10 whatever the size, so a very small size still gives a
    // usable rectangle.
    const double plotWidth = std::max(10.0, size.width() - MarginLeft - LegendWidth);
    const double plotHeight = std::max(10.0, size.height() - MarginTop - bottomMargin);
    chart.plot = QRectF(MarginLeft, MarginTop, plotWidth, plotHeight);
    const QRectF& plot = chart.plot;
    const auto xOf = [&](double demand) { return plot.left() + demand * plot.width(); };
    // Screen y grows downwards, so competition 0 is at the plot's bottom and 1 at its top.
    const auto yOf = [&](double competition) {
        return plot.bottom() - competition * plot.height();
    };

    // The lower-right quarter: the right half is strong demand and the lower half is little
    // competition.
    chart.quadrant =
        QRectF(plot.center().x(), plot.center().y(), plot.width() / 2.0, plot.height() / 2.0);
    const QPointF quadrantCorner(plot.right() - 6.0, plot.bottom() - 7.0);
    QString quadrantText = QStringLiteral("Opportunities: strong demand, little competition");
    // The long text is swapped for the short one when it would not fit in the quadrant with 6
    // units of padding on each side.
    if (EstimatedTextWidth(quadrantText, FontSize) > chart.quadrant.width() - 12.0)
        quadrantText = QStringLiteral("Opportunities");
    chart.quadrantLabel = MakeChartText(quadrantText, quadrantCorner, ChartAnchor::End, FontSize,
                                        ChartColours::QuadrantInk);

    // Demand ticks where the median views per day are round numbers; competition in quarters.
    const std::array<qint64, 5> viewsPerDay{0, 10, 100, 1000, 10000};
    for (qint64 views : viewsPerDay) {
        // Ticks go through DemandOf so they sit where those views per day land: 10 lands at
        // log10(11) / 4, about 0.26 of the width. 10,000 lands on the cap of 1, hence the plus
        // sign on its label.
        const double x = xOf(DemandOf(double(views)));
        chart.gridLines.emplace_back(x, plot.top(), x, plot.bottom());
        chart.tickMarks.emplace_back(x, plot.bottom(), x, plot.bottom() + 4.0);
        QString text = locale.toString(views);
        if (views == viewsPerDay.back())
            text += u'+';
        chart.tickLabels.push_back(
            MakeChartText(text, QPointF(x, plot.bottom() + 17.0), ChartAnchor::Middle));
    }
    for (int quarter = 0; quarter <= 4; ++quarter) {
        // Quarters 0 to 1, printed with up to three significant digits in CurrentLocale's format.
        const double value = quarter / 4.0;
        const double y = yOf(value);
        chart.gridLines.emplace_back(plot.left(), y, plot.right(), y);
        chart.tickMarks.emplace_back(plot.left() - 4.0, y, plot.left(), y);
        chart.tickLabels.push_back(MakeChartText(
            locale.toString(value, 'g', 3), QPointF(plot.left() - 7.0, y + 4.0), ChartAnchor::End));
    }
    chart.axes.emplace_back(plot.left(), plot.top(), plot.left(), plot.bottom());
    chart.axes.emplace_back(plot.left(), plot.bottom(), plot.right(), plot.bottom());

    chart.xTitle = MakeChartText(QStringLiteral("Demand: median views per day (log scale)"),
                                 QPointF(plot.center().x(), plot.bottom() + 38.0),
                                 ChartAnchor::Middle, TitleFontSize);
    // Keywords with channel sizes take them into their competition.
    const bool anySubscribers =
        std::any_of(summaries.begin(), summaries.end(),
                    [](const KeywordSummary& summary) { return summary.medianSubscribers; });
    // The wording names channel sizes as soon as any one keyword takes them into its competition.
    chart.yTitle =
        MakeChartText(anySubscribers ? QStringLiteral("Competition: In title share, results and "
                                                      "channel sizes")
                                     : QStringLiteral("Competition: In title share and results"),
                      QPointF(18.0, plot.center().y()), ChartAnchor::Middle, TitleFontSize);
    chart.yTitle.vertical = true;
    // For vertical text the box is rebuilt with its width and height swapped and centred
    // vertically on the plot.
    chart.yTitle.box =
        QRectF(18.0 - TitleFontSize * 0.95, plot.center().y() - chart.yTitle.box.width() / 2.0,
               TitleFontSize * 1.25, chart.yTitle.box.width());

    ChartLegend& legend = chart.legend;
    legend.bar = QRectF(plot.right() + 22.0, plot.top() + 8.0, 12.0, plot.height() - 8.0);
    // Stops are spread evenly from 0 to 1 along the bar, at the same positions ScoreColour
    // interpolates between.
    for (size_t i = 0; i < RampStops.size(); ++i)
        legend.stops.emplace_back(double(i) / double(RampStops.size() - 1), RampStops[i]);
    legend.title = MakeChartText(QStringLiteral("Score"), QPointF(legend.bar.center().x(), 14.0),
                                 ChartAnchor::Middle, FontSize);
    legend.title.bold = true;
    for (int score = 0; score <= 100; score += 25) {
        // Score 0 is at the bar's bottom and 100 at its top, with five labels in steps of 25.
        const double y = legend.bar.bottom() - score / 100.0 * legend.bar.height();
        legend.ticks.emplace_back(legend.bar.right(), y, legend.bar.right() + 3.0, y);
        legend.labels.push_back(MakeChartText(locale.toString(score),
                                              QPointF(legend.bar.right() + 6.0, y + 4.0),
                                              ChartAnchor::Start));
    }

    for (size_t i = 0; i < summaries.size(); ++i) {
        const KeywordSummary& summary = summaries[i];
        const std::optional<int> score = summary.Score();
        // Unscored keywords are skipped. summaryIndex keeps the index into summaries, so a point
        // can be traced back to its keyword.
        if (!score)
            continue;
        ChartPoint point;
        point.summaryIndex = int(i);
        point.keyword = summary.keyword;
        // Demand has a value whenever Score does, since both depend only on the median views per
        // day.
        point.demand = *summary.Demand();
        point.competition = summary.Competition();
        point.score = *score;
        point.centre = QPointF(xOf(point.demand), yOf(point.competition));
        point.radius = PointRadius;
        point.fill = ScoreColour(*score);
        chart.points.push_back(std::move(point));
    }
    // Runs only after all points exist, because every label must avoid every disc.
    PlaceLabels(chart);

    if (unscored > 0) {
        const QString text =
            unscored == 1
                ? QStringLiteral("1 keyword has no point: none of its upload dates could be read.")
                : QStringLiteral("%1 keywords have no point: none of their upload dates could be "
                                 "read.")
                      .arg(unscored);
        // The note sits 6 units above the chart's bottom edge, in the space the enlarged bottom
        // margin reserved.
        chart.note = MakeChartText(text, QPointF(plot.left(), size.height() - 6.0),
                                   ChartAnchor::Start, NoteFontSize, ChartColours::Axis);
    }
    return chart;
}
