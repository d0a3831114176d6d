#pragma once

#include "core/summary/KeywordSummary.h"

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <functional>

class ChartWidget;
class IdeasPanel;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class ResultsModel;
class SummaryTableModel;

// The window "Keyword Summary": two tabs, the summary (its table above, the chart below, and two
// export buttons) and the keyword ideas (IdeasPanel). Not modal. It follows the results table:
// rows added during a run, a sort, Clear and Open update it at the next pass of the event loop
// (while it is shown). Its size and place are kept in the settings.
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

    // The main window's keyword list, for the ideas: its lines now, and how to append lines.
    void SetKeywordList(std::function<QStringList()> lines,
                        std::function<void(const QStringList&)> append);
    // A run started or ended: the ideas' "Add to Keywords" is off during a run.
    void SetRunning(bool running);
    // The keyword list changed: ideas equal to a listed keyword leave the list.
    void KeywordsChanged();

    const std::vector<KeywordSummary>& Summaries() const;
    QTableView* Table() const { return m_table; }
    QTabWidget* Tabs() const { return m_tabs; }
    IdeasPanel* Ideas() const { return m_ideas; }
    ChartWidget* Chart() const { return m_chart; }
    // Shows the hovered point's row on one line; empty while no point is hovered.
    QLabel* HoverLine() const { return m_hoverLine; }
    // UndatedVideosNote of the summary shown; hidden when that is empty.
    QLabel* StatusLine() const { return m_statusLine; }

    // The buttons' handlers: ask for a file name, then write the summary; a failure shows the
    // standard error box.
    void ExportCsvClick();
    void ExportHtmlClick();
    // "Keyword Trend" of the table's context menu: the keyword over the history's kept runs,
    // with your channels of the settings.
    void OpenTrend(const QString& keyword);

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
    QTabWidget* m_tabs = nullptr;
    IdeasPanel* m_ideas = nullptr;
    QLabel* m_hoverLine = nullptr;
    QLabel* m_statusLine = nullptr;
    QPushButton* m_exportCsv = nullptr;
    QPushButton* m_exportHtml = nullptr;
};
