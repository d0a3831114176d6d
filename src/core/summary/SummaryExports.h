#pragma once

#include "core/platform/LocaleFacts.h"
#include "core/summary/KeywordSummary.h"

#include <QDate>
#include <QString>

#include <vector>

class QIODevice;
struct ChartGeometry;

// The summary's files. CSV and HTML follow the rules of the table's exports: the text file rules
// (line ends CR LF, the text encoding with its byte-order mark), every CSV field as
// AppendCsvField writes it, every text in HTML escaped. The SVG file is XML: UTF-8 without a
// byte-order mark, whatever the platform. Each writer throws UserError "Stream write error"
// when the device takes less than given; the file-name forms write through WriteTextFile (a
// failure keeps the previous file) and throw "Cannot create file "%s". %s" instead.

// The header row ("Keyword","Videos",...,"Score","Median subscribers","Small channels","Short
// videos"), then one row per keyword with the cell texts of SummaryCells, separated by separator
// (the locale's list separator unless given).
void SummaryCsv(const std::vector<KeywordSummary>& summaries, QIODevice& device,
                const QString& separator = ListSeparator());
void SummaryCsv(const std::vector<KeywordSummary>& summaries, const QString& fileName,
                const QString& separator = ListSeparator());

// A page titled "Korvelo Keyword Summary": the "as of" day and the score's formula, one table of
// the summary, and the chart as inline SVG. No scripts, no external files.
void SummaryHtml(const std::vector<KeywordSummary>& summaries, const ChartGeometry& chart,
                 const QDate& asOf, QIODevice& device);
void SummaryHtml(const std::vector<KeywordSummary>& summaries, const ChartGeometry& chart,
                 const QDate& asOf, const QString& fileName);

// The chart as one <svg> element (with its namespace, so it stands alone or inside HTML). Each
// keyword's point is a group of class "point" holding a <title> with the keyword and its
// figures, the <circle> and, when shown, the label <text>.
QString ChartSvgElement(const ChartGeometry& chart);

// A standalone SVG file of the chart: the XML declaration, then ChartSvgElement.
void ChartSvg(const ChartGeometry& chart, QIODevice& device);
void ChartSvg(const ChartGeometry& chart, const QString& fileName);

// The text made safe for XML and HTML: &, <, >, " escaped; controls other than tab, line feed
// and carriage return left out; the other characters XML does not allow (lone surrogates,
// U+FFFE, U+FFFF) replaced by U+FFFD.
QString EscapeXml(const QString& text);
