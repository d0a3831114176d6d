#pragma once

#include "core/summary/KeywordSummary.h"

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <functional>

class ChartWidget;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class ResultsModel;
class SummaryTableModel;

// The window "Keyword Summary": the summary table above, the chart below, and two export
// buttons. Not modal. It follows the results table: rows added during a run, a sort, Clear and
// Open update it at the next pass of the event loop (while it is shown). Its size and place are
// kept in the settings.
class SummaryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SummaryWindow(const ResultsModel& results, QWidget* parent = nullptr);
    ~SummaryWindow() override;

    // The day that ages count to; today's local date unless set (tests fix it).
    void SetAsOf(std::function<QDate()> asOf);
    // Recomputes at once (the window otherwise waits for the event loop).
    void Refresh();

    const std::vector<KeywordSummary>& Summaries() const;
    QTableView* Table() const { return m_table; }
    ChartWidget* Chart() const { return m_chart; }
    // Shows the hovered point's row on one line; empty while no point is hovered.
    QLabel* HoverLine() const { return m_hoverLine; }

    // The buttons' handlers: ask for a file name, then write the summary; a failure shows the
    // standard error box.
    void ExportCsvClick();
    void ExportHtmlClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ScheduleRefresh();
    void SelectSummary(int summaryIndex);
    void SaveGeometry();

    const ResultsModel& m_results;
    std::function<QDate()> m_asOf;
    QTimer m_refreshTimer;
    bool m_stale = true;
    SummaryTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    ChartWidget* m_chart = nullptr;
    QSplitter* m_splitter = nullptr;
    QLabel* m_hoverLine = nullptr;
    QPushButton* m_exportCsv = nullptr;
    QPushButton* m_exportHtml = nullptr;
};
