#pragma once

class QPainter;
struct ChartGeometry;
struct ChartPoint;
struct ChartText;

// Draws the chart's geometry with QPainter, as the SVG export draws it: background, the quiet
// quadrant, grid, axes, ticks, titles, the legend and the points with their shown labels.
// highlighted (an index into chart.points, or -1) gets a ring and its label, also where the
// layout hid it.
void PaintChart(QPainter& painter, const ChartGeometry& chart, int highlighted = -1);

// The highlight of one point alone: a ring around it and its label on a white plate.
void PaintHighlight(QPainter& painter, const ChartPoint& point);

// One chart text with its baseline anchor at its position, as SVG's text-anchor places it.
void DrawChartText(QPainter& painter, const ChartText& text);
