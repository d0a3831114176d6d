/*
 * Turns the keyword summaries and a laid-out ChartGeometry into CSV, HTML and SVG output.
 * ChartSvgLines builds the chart's SVG as a list of lines. ChartSvgElement joins those lines,
 * WriteSvg wraps them in an XML document, and WriteHtml hands them to WriteHtmlPageEnd as the
 * page's inline chart. Each public function has a device form and a file-name form, and both forms
 * call the same writer from the anonymous namespace. EscapeXml is also used by SvgWriting.cpp for
 * every text element it writes.
 */
#include "core/summary/SummaryExports.h"

#include "core/files/Exports.h"
#include "core/files/HtmlPages.h"
#include "core/files/TextFile.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SvgWriting.h"

#include <QIODevice>

#include <cmath>

namespace {

// The point's hover text: the keyword and what placed it.
QString PointTitle(const ChartPoint& point)
{
    // Demand and Competition are fixed to two decimals and the score is printed as its integer.
    // The caller escapes this text before it goes into the title element.
    return QStringLiteral("%1: Score %2, Demand %3, Competition %4")
        .arg(point.keyword, QString::number(point.score), QString::number(point.demand, 'f', 2),
             QString::number(point.competition, 'f', 2));
}

// Elements are appended in painting order, because SVG draws later elements over earlier ones:
// background, quadrant tint, grid and axes, titles, legend, then the points. Points follow the
// order of chart.points, so a later point covers an earlier one where they overlap.
QStringList ChartSvgLines(const ChartGeometry& chart)
{
    QStringList lines;
    AppendSvgStart(lines, chart.size, QStringLiteral("Keywords by demand and competition"));

    // The gradient runs from y1=1 (the bar's bottom) to y2=0 (its top) in the bar's own box. Stop
    // offset 0 (score 0) therefore lands at the bottom and offset 1 (score 100) at the top, as
    // ChartLegend describes. This id must match the url(#...) fill of the legend bar below.
    lines.append(QStringLiteral("<defs><linearGradient id=\"korvelo-score-ramp\" x1=\"0\" "
                                "y1=\"1\" x2=\"0\" y2=\"0\">"));
    for (const auto& [offset, colour] : chart.legend.stops)
        lines.append(QStringLiteral("<stop offset=\"%1\" stop-color=\"%2\"/>")
                         .arg(SvgNumber(offset), colour.Hex()));
    lines.append(QStringLiteral("</linearGradient></defs>"));

    // A full-size background rect keeps the exported picture from being transparent wherever
    // nothing else is drawn.
    lines.append(SvgRect(QRectF(QPointF(0, 0), chart.size),
                         QStringLiteral("fill=\"%1\"").arg(ChartColours::Background.Hex())));
    lines.append(SvgRect(
        chart.quadrant,
        QStringLiteral("class=\"quadrant\" fill=\"%1\"").arg(ChartColours::QuadrantTint.Hex())));

    AppendSvgAxes(lines, chart.gridLines, chart.axes, chart.tickMarks, chart.tickLabels);
    lines.append(SvgText(chart.xTitle, QStringLiteral("axis-title")));
    lines.append(SvgText(chart.yTitle, QStringLiteral("axis-title")));
    lines.append(SvgText(chart.quadrantLabel, QStringLiteral("quadrant-label")));

    const ChartLegend& legend = chart.legend;
    lines.append(QStringLiteral("<g class=\"legend\">"));
    // The bar takes its colours only from the gradient defined above, so the legend's stops and
    // this fill stay one picture.
    lines.append(SvgRect(legend.bar, QStringLiteral("fill=\"url(#korvelo-score-ramp)\" "
                                                    "stroke=\"%1\" stroke-width=\"0.5\"")
                                         .arg(ChartColours::Axis.Hex())));
    lines.append(SvgText(legend.title));
    lines.append(
        QStringLiteral("<g stroke=\"%1\" stroke-width=\"1\">").arg(ChartColours::Axis.Hex()));
    for (const QLineF& tick : legend.ticks)
        lines.append(SvgLine(tick));
    lines.append(QStringLiteral("</g>"));
    for (const ChartText& label : legend.labels)
        lines.append(SvgText(label));
    lines.append(QStringLiteral("</g>"));

    lines.append(QStringLiteral("<g class=\"points\">"));
    // Each point gets its own group so that the title element gives hover text for the circle and
    // its label together. A point whose label found no free place still carries its title.
    for (const ChartPoint& point : chart.points) {
        lines.append(QStringLiteral("<g class=\"point\">"));
        lines.append(QStringLiteral("<title>%1</title>").arg(EscapeXml(PointTitle(point))));
        lines.append(QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\" "
                                    "stroke=\"%5\" stroke-width=\"1\"/>")
                         .arg(SvgNumber(point.centre.x()), SvgNumber(point.centre.y()),
                              SvgNumber(point.radius), point.fill.Hex(),
                              ChartColours::PointOutline.Hex()));
        if (point.labelShown)
            lines.append(SvgText(point.label, QStringLiteral("label")));
        lines.append(QStringLiteral("</g>"));
    }
    lines.append(QStringLiteral("</g>"));
    // An empty note text means every keyword had a score, so no note element is written.
    if (!chart.note.text.isEmpty())
        lines.append(SvgText(chart.note, QStringLiteral("note")));
    lines.append(QStringLiteral("</svg>"));
    return lines;
}

// The header captions go through the same AppendCsvField as the data cells. The separator is
// placed only between fields, never before the first or after the last.
void WriteCsv(const std::vector<KeywordSummary>& summaries, QIODevice& device,
              const QString& separator)
{
    TextLineWriter writer(device);
    QString line;
    for (const QString& caption : SummaryColumnCaptions()) {
        if (!line.isEmpty())
            line.append(separator);
        AppendCsvField(line, caption);
    }
    writer.WriteLine(line);
    for (const KeywordSummary& summary : summaries) {
        line.resize(0);
        const QStringList cells = SummaryCells(summary);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line.append(separator);
            AppendCsvField(line, cells[i]);
        }
        writer.WriteLine(line);
    }
    writer.Finish();
}

// The page is written in order: the date line, the escaped formula, then the table with a shaded
// header row. WriteHtmlPageEnd then receives the chart's SVG lines and closes the page.
void WriteHtml(const std::vector<KeywordSummary>& summaries, const ChartGeometry& chart,
               const QDate& asOf, QIODevice& device)
{
    TextLineWriter writer(device);
    WriteHtmlPageStart(writer, u"Korvelo Keyword Summary");
    writer.WriteLine(u"<h1>Korvelo Keyword Summary</h1>");
    writer.WriteLine(QStringLiteral("<p>As of %1. Score from 0 to 100:<br>")
                         .arg(EscapeHtmlText(ShortDateText(asOf))));
    // Line breaks are turned into br tags only after escaping, so the escaping cannot touch the
    // inserted tags.
    writer.WriteLine(EscapeHtmlText(ScoreFormulaText()).replace(u'\n', QStringLiteral("<br>")) +
                     QStringLiteral("</p>"));

    const QStringList captions(SummaryColumnCaptions().begin(), SummaryColumnCaptions().end());
    writer.WriteLine(QStringLiteral("<table>") +
                     HtmlRow(captions, QStringLiteral(" bgcolor=\"#f5f5f5\""), true));
    // Every column except the keyword is passed to HtmlRow as a number column. For example, with
    // five columns and the keyword first, numbers would be 1, 2, 3, 4.
    QList<int> numbers;
    for (int column = 0; column < SummaryColumnCount; ++column) {
        if (column != SummaryKeyword)
            numbers.append(column);
    }
    for (const KeywordSummary& summary : summaries)
        writer.WriteLine(HtmlRow(SummaryCells(summary), {}, false, numbers));
    WriteHtmlPageEnd(writer, ChartSvgLines(chart));
    writer.Finish();
}

void WriteSvg(const ChartGeometry& chart, QIODevice& device)
{
    WriteSvgDocument(ChartSvgLines(chart), device);
}

} // namespace

// The text first goes through EscapeHtmlText. This loop then walks the UTF-16 units: each valid
// high/low surrogate pair is skipped as one character, while lone surrogates, U+FFFE and U+FFFF
// are replaced by U+FFFD. For example, a high surrogate at the very end of the text, with no low
// one after it, becomes U+FFFD.
QString EscapeXml(const QString& text)
{
    QString escaped = EscapeHtmlText(text);
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < escaped.size() && escaped[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            escaped[i] = QChar(QChar::ReplacementCharacter);
    }
    return escaped;
}

QString ChartSvgElement(const ChartGeometry& chart)
{
    // Lines are joined with a bare newline and no XML declaration is added, so the element can sit
    // inside an HTML page.
    return ChartSvgLines(chart).join(u'\n');
}

void SummaryCsv(const std::vector<KeywordSummary>& summaries, QIODevice& device,
                const QString& separator)
{
    WriteCsv(summaries, device, separator);
}

void SummaryCsv(const std::vector<KeywordSummary>& summaries, const QString& fileName,
                const QString& separator)
{
    // The file-name form writes through WriteTextFile using the same WriteCsv as the device form.
    WriteTextFile(fileName, [&](QIODevice& device) { WriteCsv(summaries, device, separator); });
}

void SummaryHtml(const std::vector<KeywordSummary>& summaries, const ChartGeometry& chart,
                 const QDate& asOf, QIODevice& device)
{
    WriteHtml(summaries, chart, asOf, device);
}

void SummaryHtml(const std::vector<KeywordSummary>& summaries, const ChartGeometry& chart,
                 const QDate& asOf, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteHtml(summaries, chart, asOf, device); });
}

void ChartSvg(const ChartGeometry& chart, QIODevice& device)
{
    WriteSvg(chart, device);
}

void ChartSvg(const ChartGeometry& chart, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteSvg(chart, device); });
}
