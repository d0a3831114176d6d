/*
 * Builds the parts that the extra HTML pages share: an escape that also drops C0 controls, a
 * one-line table row, and the page's opening and closing lines. A page is written as
 * WriteHtmlPageStart, then the caller's own "<table>" line and HtmlRow lines, then
 * WriteHtmlPageEnd. The start never opens the table that the end closes, so the caller must open
 * it in between.
 */
#include "core/files/HtmlPages.h"

#include "core/files/Exports.h"
#include "core/files/TextFile.h"

#include <algorithm>

namespace {

bool IsLeftOutControl(QChar c)
{
    const char16_t unit = c.unicode();
    // Only units below 0x20 count, and tab, LF and CR are kept: U+0007 is dropped, U+0009 stays,
    // and U+0020 is not a control.
    return unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r';
}

} // namespace

QString EscapeHtmlText(const QString& text)
{
    QString escaped = EscapeHtml(text);
    // Most texts have none: they stay shared.
    if (std::any_of(escaped.cbegin(), escaped.cend(), IsLeftOutControl))
        escaped.removeIf(IsLeftOutControl);
    return escaped;
}

QString HtmlRow(const QStringList& cells, const QString& attributes, bool header,
                const QList<int>& numberColumns)
{
    // attributes goes in unescaped and directly after "<tr", so a non-empty one must begin with
    // its own blank, as in " class=\"x\"".
    QString line = QStringLiteral("<tr%1>").arg(attributes);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (header)
            line += QStringLiteral("<th>");
        else if (numberColumns.contains(int(i)))
            line += QStringLiteral("<td class=\"number\">");
        else
            line += QStringLiteral("<td>");
        line += EscapeHtmlText(cells[i]);
        line += header ? QStringLiteral("</th>") : QStringLiteral("</td>");
    }
    line += QStringLiteral("</tr>");
    return line;
}

void WriteHtmlPageStart(TextLineWriter& writer, QStringView title, QStringView extraStyle)
{
    QString head = QStringLiteral("<html><head><title>");
    // The title is appended without escaping.
    head.append(title);
    head.append(u"</title>");
    writer.WriteLine(head);
    QString style = QStringLiteral(
        "<style type=\"text/css\">body, td, th {font-family:\"Verdana\", Verdana, sans-serif; "
        "font-size: 10pt;} h1 {font-size: 16pt;} th {text-align: left; font-weight: bold;} "
        "td.number {text-align: right;} td, th {padding: 2px 8px;}");
    if (!extraStyle.isEmpty()) {
        style.append(u' ');
        style.append(extraStyle);
    }
    style.append(u"</style>");
    writer.WriteLine(style);
    writer.WriteLine(u"</head><body>");
}

void WriteHtmlPageEnd(TextLineWriter& writer, const QStringList& chartLines)
{
    // This closes a table that WriteHtmlPageStart does not open.
    writer.WriteLine(u"</table>");
    if (!chartLines.isEmpty()) {
        writer.WriteLine(u"<div class=\"chart\">");
        for (const QString& line : chartLines)
            writer.WriteLine(line);
        writer.WriteLine(u"</div>");
    }
    writer.WriteLine(u"</body></html>");
}
