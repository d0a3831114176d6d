/*
 * Builds the SVG element strings that the chart writers share and writes a whole SVG document.
 * Every coordinate passes through SvgNumber, so numbers always have a dot decimal point and at
 * most two decimals, whatever the locale. Every text body passes through EscapeXml. All functions
 * only return or append strings, except WriteSvgDocument, which is the only one that writes to a
 * device.
 */
#include "core/summary/SvgWriting.h"

#include "core/files/TextFile.h"
#include "core/summary/SummaryExports.h"

#include <cmath>

// A coordinate or size in SVG: at most two decimals, no trailing zeros, C locale.
QString SvgNumber(double value)
{
    // NaN and infinities are written as 0 so the attribute stays a readable number.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The value is rounded to hundredths, then printed with two decimals by the unlocalized
    // QString::number. Trailing zeros are then cut, followed by a bare dot: 12.5 becomes 12.50
    // then 12.5, and 3.0 becomes 3.00 then 3.
    QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // Small negatives such as -0.001 round to -0 and print as -0.00, which the trimming shortens
    // to -0; this step turns them into plain 0.
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString SvgLine(const QLineF& line)
{
    return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\"/>")
        .arg(SvgNumber(line.x1()), SvgNumber(line.y1()), SvgNumber(line.x2()),
             SvgNumber(line.y2()));
}

namespace {

QString AnchorName(ChartAnchor anchor)
{
    switch (anchor) {
    case ChartAnchor::Start:
        return QStringLiteral("start");
    case ChartAnchor::Middle:
        return QStringLiteral("middle");
    case ChartAnchor::End:
        return QStringLiteral("end");
    }
    // Reached only for a value outside the enum; it falls back to start.
    return QStringLiteral("start");
}

} // namespace

QString SvgText(const ChartText& text, const QString& className)
{
    QString element = QStringLiteral("<text");
    if (!className.isEmpty())
        element += QStringLiteral(" class=\"%1\"").arg(className);
    element += QStringLiteral(" x=\"%1\" y=\"%2\" text-anchor=\"%3\" font-size=\"%4\" fill=\"%5\"")
                   .arg(SvgNumber(text.position.x()), SvgNumber(text.position.y()),
                        AnchorName(text.anchor), SvgNumber(text.fontSize), text.colour.Hex());
    if (text.bold)
        element += QStringLiteral(" font-weight=\"bold\"");
    // rotate(-90 x y) turns the text anticlockwise about its own anchor point, which is what
    // ChartText::vertical asks for.
    if (text.vertical)
        element += QStringLiteral(" transform=\"rotate(-90 %1 %2)\"")
                       .arg(SvgNumber(text.position.x()), SvgNumber(text.position.y()));
    element += u'>';
    element += EscapeXml(text.text);
    element += QStringLiteral("</text>");
    return element;
}

QString SvgRect(const QRectF& rect, const QString& attributes)
{
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" %5/>")
        .arg(SvgNumber(rect.x()), SvgNumber(rect.y()), SvgNumber(rect.width()),
             SvgNumber(rect.height()), attributes);
}

// Grid lines come first so that the axes and tick marks, appended afterwards in one group, draw
// over them. Tick labels come last, outside both stroked groups, so they take no stroke.
void AppendSvgAxes(QStringList& lines, const std::vector<QLineF>& gridLines,
                   const std::vector<QLineF>& axes, const std::vector<QLineF>& tickMarks,
                   const std::vector<ChartText>& tickLabels)
{
    lines.append(QStringLiteral("<g class=\"grid\" stroke=\"%1\" stroke-width=\"1\">")
                     .arg(ChartColours::Grid.Hex()));
    for (const QLineF& line : gridLines)
        lines.append(SvgLine(line));
    lines.append(QStringLiteral("</g>"));
    lines.append(QStringLiteral("<g class=\"axes\" stroke=\"%1\" stroke-width=\"1\">")
                     .arg(ChartColours::Axis.Hex()));
    for (const QLineF& line : axes)
        lines.append(SvgLine(line));
    for (const QLineF& line : tickMarks)
        lines.append(SvgLine(line));
    lines.append(QStringLiteral("</g>"));
    for (const ChartText& label : tickLabels)
        lines.append(SvgText(label, QStringLiteral("tick")));
}

void AppendSvgStart(QStringList& lines, const QSizeF& size, const QString& title)
{
    // The viewBox repeats the width and height, so one SVG unit is one pixel of the chart
    // geometry. The xmlns lets the element stand alone in a file as well as sit inline in HTML.
    lines.append(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                "height=\"%2\" viewBox=\"0 0 %1 %2\" font-family=\"Verdana, "
                                "'DejaVu Sans', sans-serif\" role=\"img\">")
                     .arg(SvgNumber(size.width()), SvgNumber(size.height())));
    // The title is inserted as given, without EscapeXml, so it must already be valid XML text.
    lines.append(QStringLiteral("<title>%1</title>").arg(title));
}

void WriteSvgDocument(const QStringList& lines, QIODevice& device)
{
    // The declaration names UTF-8 and toUtf8 adds no byte-order mark. Lines are joined with LF
    // only, and a final newline ends the file.
    WriteBytes(device, (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
                        lines.join(u'\n') + u'\n')
                           .toUtf8());
}
