/*
 * Writes the tracking files: a run comparison as CSV or HTML, and a keyword trend as CSV, HTML or
 * SVG. Each public form either writes straight to a given device or hands the same private writer
 * to WriteTextFile as a callback for a file name. The comparison writers take their heading,
 * notes, captions, cells and row tints from RunComparison's functions, and the trend writers take
 * theirs from the trend's captions and cells. The chart comes from a TrendChartGeometry that is
 * already laid out, and both the HTML page and the SVG file build it through TrendSvgLines, so the
 * inline and standalone charts carry the same markup.
 */
#include "core/tracking/TrackingExports.h"

#include "core/files/Exports.h"
#include "core/files/HtmlPages.h"
#include "core/files/TextFile.h"
#include "core/summary/SummaryExports.h"
#include "core/summary/SvgWriting.h"
#include "core/tracking/KeywordTrend.h"
#include "core/tracking/RunComparison.h"
#include "core/tracking/TrendChart.h"

#include <QIODevice>

namespace {

// Fields are joined by the separator, with AppendCsvField doing any quoting. An empty list gives
// an empty line, and a single cell gives no separator, which the heading and note lines rely on.
QString CsvLine(const QStringList& cells, const QString& separator)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line.append(separator);
        AppendCsvField(line, cells[i]);
    }
    return line;
}

// Copies a fixed array of captions into a QStringList for CsvLine and HtmlRow.
template <typename Captions> QStringList CaptionList(const Captions& captions)
{
    return QStringList(captions.begin(), captions.end());
}

void WriteComparisonCsv(const RunComparison& comparison, QIODevice& device,
                        const QString& separator)
{
    TextLineWriter writer(device);
    writer.WriteLine(CsvLine({ComparisonHeading(comparison)}, separator));
    for (const QString& note : comparison.Notes())
        writer.WriteLine(CsvLine({note}, separator));
    writer.WriteLine(u"");
    writer.WriteLine(CsvLine(CaptionList(ComparisonKeywordCaptions()), separator));
    for (const KeywordComparison& keyword : comparison.keywords)
        writer.WriteLine(CsvLine(ComparisonKeywordCells(keyword), separator));
    writer.WriteLine(u"");
    writer.WriteLine(CsvLine(CaptionList(ComparisonVideoCaptions()), separator));
    // The video table is one flat list: keywords in the comparison's order, and each keyword's
    // videos in its own order, so only the Keyword column tells which keyword a row belongs to.
    for (const KeywordComparison& keyword : comparison.keywords) {
        for (const VideoComparison& video : keyword.videos)
            writer.WriteLine(CsvLine(ComparisonVideoCells(video), separator));
    }
    writer.Finish();
}

void WriteComparisonHtml(const RunComparison& comparison, QIODevice& device)
{
    TextLineWriter writer(device);
    // The style makes rows of class "yours" bold with an amber outline and colours the notes; each
    // row's tint is set separately as a bgcolor below.
    WriteHtmlPageStart(writer, u"Korvelo Run Comparison",
                       u"tr.yours {font-weight: bold; outline: 2px solid #d08a00;} p.note "
                       u"{color: #8a4b00;}");
    writer.WriteLine(u"<h1>Korvelo Run Comparison</h1>");
    writer.WriteLine(
        QStringLiteral("<p>%1</p>").arg(EscapeHtmlText(ComparisonHeading(comparison))));
    for (const QString& note : comparison.Notes())
        writer.WriteLine(QStringLiteral("<p class=\"note\">%1</p>").arg(EscapeHtmlText(note)));

    writer.WriteLine(u"<table>");
    writer.WriteLine(HtmlRow(CaptionList(ComparisonKeywordCaptions()),
                             QStringLiteral(" bgcolor=\"#f5f5f5\""), true));
    for (const KeywordComparison& keyword : comparison.keywords)
        writer.WriteLine(HtmlRow(ComparisonKeywordCells(keyword), {}, false, {1, 2, 3, 4, 5, 6}));
    writer.WriteLine(u"</table>");

    writer.WriteLine(u"<p></p><table>");
    writer.WriteLine(HtmlRow(CaptionList(ComparisonVideoCaptions()),
                             QStringLiteral(" bgcolor=\"#f5f5f5\""), true));
    const QList<int> numbers{CompareVideoPositionThen, CompareVideoPositionNow,
                             CompareVideoMoved,        CompareVideoViewsThen,
                             CompareVideoViewsNow,     CompareVideoViewsPerDay};
    for (const KeywordComparison& keyword : comparison.keywords) {
        for (const VideoComparison& video : keyword.videos) {
            // The class is the change's name, plus "yours" for your channels, e.g. class="up
            // yours", which the page's style picks up.
            QString attributes = QStringLiteral(" class=\"%1%2\"")
                                     .arg(PositionChangeName(video.change),
                                          video.yours ? QStringLiteral(" yours") : QString());
            // Rows marked "same" outside your channels get no tint, so no bgcolor is written for
            // them.
            if (const std::optional<ChartRgb> tint = ComparisonRowTint(video))
                attributes += QStringLiteral(" bgcolor=\"%1\"").arg(tint->Hex());
            writer.WriteLine(HtmlRow(ComparisonVideoCells(video), attributes, false, numbers));
        }
    }
    WriteHtmlPageEnd(writer);
    writer.Finish();
}

void WriteTrendCsv(const KeywordTrend& trend, QIODevice& device, const QString& separator)
{
    TextLineWriter writer(device);
    writer.WriteLine(CsvLine(TrendCaptions(trend), separator));
    for (const TrendPoint& point : trend.points)
        writer.WriteLine(CsvLine(TrendCells(point), separator));
    writer.Finish();
}

// Each segment starts with a move and goes on with lines, so two segments read "M… L… M… L…" and
// the drawn line breaks between them. A one-point segment is only a move and draws nothing, which
// leaves that run to its marker.
QString PathData(const std::vector<std::vector<QPointF>>& segments)
{
    QStringList parts;
    for (const std::vector<QPointF>& segment : segments) {
        for (size_t i = 0; i < segment.size(); ++i)
            parts.append(QStringLiteral("%1%2 %3")
                             .arg(i == 0 ? u'M' : u'L')
                             .arg(SvgNumber(segment[i].x()), SvgNumber(segment[i].y())));
    }
    return parts.join(u' ');
}

void AppendPanel(QStringList& lines, const TrendPanel& panel, const QString& lineClass)
{
    AppendSvgAxes(lines, panel.gridLines, panel.axes, panel.tickMarks, panel.tickLabels);
    lines.append(SvgText(panel.yTitle, QStringLiteral("axis-title")));
    // The group's stroke and fill colour both the path and the circles; the path turns its own
    // fill off so the line is not filled in as an area. The title element names the line in
    // viewers that show it.
    for (const TrendLine& line : panel.lines) {
        lines.append(QStringLiteral("<g class=\"%1\" stroke=\"%2\" fill=\"%2\">")
                         .arg(lineClass, line.colour.Hex()));
        lines.append(QStringLiteral("<title>%1</title>").arg(EscapeXml(line.name)));
        lines.append(QStringLiteral("<path d=\"%1\" fill=\"none\" stroke-width=\"2\"/>")
                         .arg(PathData(line.segments)));
        for (const QPointF& marker : line.markers)
            lines.append(QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"3.5\"/>")
                             .arg(SvgNumber(marker.x()), SvgNumber(marker.y())));
        lines.append(QStringLiteral("</g>"));
    }
    // A panel without note text gets no note element at all.
    if (!panel.note.text.isEmpty())
        lines.append(SvgText(panel.note, QStringLiteral("note")));
}

QStringList TrendSvgLines(const TrendChartGeometry& chart)
{
    QStringList lines;
    AppendSvgStart(lines, chart.size,
                   QStringLiteral("Positions and median views per day over the runs"));
    // The background rect covers the whole chart and comes first, so the title, panels and legend
    // paint over it.
    lines.append(SvgRect(QRectF(QPointF(0, 0), chart.size),
                         QStringLiteral("fill=\"%1\"").arg(ChartColours::Background.Hex())));
    lines.append(SvgText(chart.title, QStringLiteral("title")));
    AppendPanel(lines, chart.positions, QStringLiteral("channel"));
    AppendPanel(lines, chart.views, QStringLiteral("views"));
    lines.append(QStringLiteral("<g class=\"legend\">"));
    for (const TrendLegendEntry& entry : chart.legend) {
        lines.append(QStringLiteral("<g stroke=\"%1\" stroke-width=\"3\">%2</g>")
                         .arg(entry.colour.Hex(), SvgLine(entry.swatch)));
        lines.append(SvgText(entry.label));
    }
    lines.append(QStringLiteral("</g>"));
    lines.append(QStringLiteral("</svg>"));
    return lines;
}

void WriteTrendHtml(const KeywordTrend& trend, const TrendChartGeometry& chart, QIODevice& device)
{
    TextLineWriter writer(device);
    WriteHtmlPageStart(writer, u"Korvelo Keyword Trend");
    writer.WriteLine(
        QStringLiteral("<h1>Korvelo Keyword Trend: %1</h1>").arg(EscapeHtmlText(trend.keyword)));
    writer.WriteLine(u"<table>");
    writer.WriteLine(HtmlRow(TrendCaptions(trend), QStringLiteral(" bgcolor=\"#f5f5f5\""), true));
    // The numeric columns are the four fixed ones named here plus one per channel after the fixed
    // columns; with two channels these are TrendFixedColumnCount and the one after it.
    QList<int> numbers{TrendRun, TrendResults, TrendViewsPerDay, TrendScore};
    for (qsizetype c = 0; c < trend.channels.size(); ++c)
        numbers.append(TrendFixedColumnCount + int(c));
    for (const TrendPoint& point : trend.points)
        writer.WriteLine(HtmlRow(TrendCells(point), {}, false, numbers));
    // The chart's lines go into the page end, so the SVG sits inline after the table.
    WriteHtmlPageEnd(writer, TrendSvgLines(chart));
    writer.Finish();
}

void WriteTrendSvg(const TrendChartGeometry& chart, QIODevice& device)
{
    WriteSvgDocument(TrendSvgLines(chart), device);
}

} // namespace

void ComparisonCsv(const RunComparison& comparison, QIODevice& device, const QString& separator)
{
    WriteComparisonCsv(comparison, device, separator);
}

// The file forms pass the same writer to WriteTextFile as a callback that captures by reference;
// the device forms call it directly.
void ComparisonCsv(const RunComparison& comparison, const QString& fileName,
                   const QString& separator)
{
    WriteTextFile(fileName,
                  [&](QIODevice& device) { WriteComparisonCsv(comparison, device, separator); });
}

void ComparisonHtml(const RunComparison& comparison, QIODevice& device)
{
    WriteComparisonHtml(comparison, device);
}

void ComparisonHtml(const RunComparison& comparison, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteComparisonHtml(comparison, device); });
}

void TrendCsv(const KeywordTrend& trend, QIODevice& device, const QString& separator)
{
    WriteTrendCsv(trend, device, separator);
}

void TrendCsv(const KeywordTrend& trend, const QString& fileName, const QString& separator)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteTrendCsv(trend, device, separator); });
}

void TrendHtml(const KeywordTrend& trend, const TrendChartGeometry& chart, QIODevice& device)
{
    WriteTrendHtml(trend, chart, device);
}

void TrendHtml(const KeywordTrend& trend, const TrendChartGeometry& chart, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteTrendHtml(trend, chart, device); });
}

// The lines are joined with newlines into one string, without the XML declaration that the
// standalone file adds through WriteSvgDocument.
QString TrendSvgElement(const TrendChartGeometry& chart)
{
    return TrendSvgLines(chart).join(u'\n');
}

void TrendSvg(const TrendChartGeometry& chart, QIODevice& device)
{
    WriteTrendSvg(chart, device);
}

void TrendSvg(const TrendChartGeometry& chart, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteTrendSvg(chart, device); });
}
