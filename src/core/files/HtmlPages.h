#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class TextLineWriter;

// What the pages beside the table's own export share (summary, ideas, comparison, trend): their
// head, their table rows, their ending. Text from titles and keywords goes into them without C0
// controls, which browsers show as boxes or drop unevenly; the table's export keeps its own rules.

// The text with &, <, > and " replaced by their character references, and the C0 controls other
// than tab, line feed and carriage return left out.
QString EscapeHtmlText(const QString& text);

// One HTML table row on one line: "<tr" + attributes + ">", each cell escaped (EscapeHtmlText)
// in <th> when header, else in <td>, or <td class="number"> for the columns numberColumns names.
QString HtmlRow(const QStringList& cells, const QString& attributes, bool header,
                const QList<int>& numberColumns = {});

// The page's first lines: "<html><head><title>" + title + "</title>", the style block (the
// pages' common rules, then extraStyle after a blank when given), "</head><body>". The title is
// the program's own text, written as it is.
void WriteHtmlPageStart(TextLineWriter& writer, QStringView title, QStringView extraStyle = {});

// The page's last lines: "</table>", the chart's SVG lines inside <div class="chart"> when there
// are any, "</body></html>".
void WriteHtmlPageEnd(TextLineWriter& writer, const QStringList& chartLines = {});
