#pragma once

#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryChart.h"

#include <QPixmap>
#include <QWidget>

#include <vector>

// The keyword chart in the window: lays the summaries out for its size and draws them with
// PaintChart. Hovering a point shows the keyword's row as a tooltip and rings the point;
// clicking it reports the keyword.
class ChartWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChartWidget(QWidget* parent = nullptr);

    void SetSummaries(std::vector<KeywordSummary> summaries);
    const ChartGeometry& Geometry() const { return m_chart; }
    // Rings the point of the keyword at summaryIndex (-1: none).
    void SetSelected(int summaryIndex);
    int Selected() const { return m_selected; }
    int Hovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A click on the point of the keyword at summaryIndex.
    void PointClicked(int summaryIndex);
    // The mouse came onto the point of the keyword at summaryIndex, or left every point (-1).
    void PointHovered(int summaryIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Relayout();
    void SetHovered(int pointIndex, const QPoint& globalPosition);
    int PointOfSummary(int summaryIndex) const;

    std::vector<KeywordSummary> m_summaries;
    ChartGeometry m_chart;
    // The chart without highlights, drawn once per layout: hovering only adds a ring.
    QPixmap m_picture;
    // Indexes into m_chart.points.
    int m_hovered = -1;
    // An index into m_summaries.
    int m_selected = -1;
};

// The hover text of a keyword: each column's caption and value, one per line, as rich text with
// every value escaped. Median subscribers, Small channels and Short videos only when not empty.
QString SummaryRowTooltip(const KeywordSummary& summary);
// The same on one line of plain text: "keyword: Videos 20, Results 1000, ..., Score 40", with
// "-" for an empty value (the channel figures left out when empty, as above).
QString SummaryRowLine(const KeywordSummary& summary);
