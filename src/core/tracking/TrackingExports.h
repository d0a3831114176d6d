#pragma once

#include "core/platform/LocaleFacts.h"

#include <QString>

class QIODevice;
struct RunComparison;
struct KeywordTrend;
struct TrendChartGeometry;

// The files of tracking, by the rules of the summary's files (SummaryExports.h): CSV and HTML as
// the table's exports write them (CR LF, byte-order mark, AppendCsvField, every text escaped),
// SVG as UTF-8 XML without a byte-order mark. Each writer throws UserError "Stream write error"
// when the device takes less than given; the file-name forms write through WriteTextFile (a
// failure keeps the previous file) and throw "Cannot create file "%s". %s" instead.

// The heading line and the notes (ComparisonHeading, RunComparison::Notes), one field each;
// a blank line; the keyword table (header and one row per keyword); a blank line; the video
// table (header and one row per video).
void ComparisonCsv(const RunComparison& comparison, QIODevice& device,
                   const QString& separator = ListSeparator());
void ComparisonCsv(const RunComparison& comparison, const QString& fileName,
                   const QString& separator = ListSeparator());

// A page titled "Korvelo Run Comparison": the heading and the notes, the keyword table, and the
// video table with each row coloured by its change and the rows of your channels in bold on a
// tint. No scripts, no external files.
void ComparisonHtml(const RunComparison& comparison, QIODevice& device);
void ComparisonHtml(const RunComparison& comparison, const QString& fileName);

// The header row (TrendCaptions), then one row per run (TrendCells), oldest first.
void TrendCsv(const KeywordTrend& trend, QIODevice& device,
              const QString& separator = ListSeparator());
void TrendCsv(const KeywordTrend& trend, const QString& fileName,
              const QString& separator = ListSeparator());

// A page titled "Korvelo Keyword Trend": the keyword, the table and the chart as inline SVG.
void TrendHtml(const KeywordTrend& trend, const TrendChartGeometry& chart, QIODevice& device);
void TrendHtml(const KeywordTrend& trend, const TrendChartGeometry& chart, const QString& fileName);

// The chart as one <svg> element. Each channel's line is a group of class "channel" holding a
// <title> with its name, one <path> and a <circle> per run where it is among the results; the
// median views per day is a group of class "views" alike.
QString TrendSvgElement(const TrendChartGeometry& chart);
// A standalone SVG file of the chart: the XML declaration, then TrendSvgElement.
void TrendSvg(const TrendChartGeometry& chart, QIODevice& device);
void TrendSvg(const TrendChartGeometry& chart, const QString& fileName);
