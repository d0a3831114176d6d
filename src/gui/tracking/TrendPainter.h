#pragma once

class QPainter;
struct TrendChartGeometry;

// Draws the trend chart's geometry with QPainter, as the SVG export draws it.
void PaintTrendChart(QPainter& painter, const TrendChartGeometry& chart);
