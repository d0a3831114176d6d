#pragma once

#include "core/summary/SummaryChart.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;

// The SVG elements the chart writers share.

// A coordinate or size in SVG: at most two decimals, no trailing zeros, C locale.
QString SvgNumber(double value);
// <line x1=".." y1=".." x2=".." y2=".."/>
QString SvgLine(const QLineF& line);
// A <text> element with the text's anchor, size, colour, weight and turn; class when given.
QString SvgText(const ChartText& text, const QString& className = {});
// <rect x y width height ATTRIBUTES/>
QString SvgRect(const QRectF& rect, const QString& attributes);
// The grid, the axes with their tick marks, and the tick labels of a plot, as lines of SVG.
void AppendSvgAxes(QStringList& lines, const std::vector<QLineF>& gridLines,
                   const std::vector<QLineF>& axes, const std::vector<QLineF>& tickMarks,
                   const std::vector<ChartText>& tickLabels);
// The opening <svg> element of a picture of this size, in the charts' fonts, and its <title>.
void AppendSvgStart(QStringList& lines, const QSizeF& size, const QString& title);
// A whole SVG file of these lines: the XML declaration, the lines, a final newline, in UTF-8.
void WriteSvgDocument(const QStringList& lines, QIODevice& device);
