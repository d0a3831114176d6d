#pragma once

#include "core/ideas/KeywordIdeas.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class IdeasTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class ResultsModel;

// The Ideas tab of the summary window: the keyword ideas of the results table's rows, ranked,
// with a check box each, a filter box and "Add to Keywords", which appends the checked ideas to
// the main window's keyword list. It follows the table while it is shown: changes while it is
// hidden (another tab, or the window closed) only mark it stale. The ideas are found on a worker
// thread from a copy of the rows, so a large table never stops the window; one search at a time,
// and after one that took t the next waits about 4t, so rows arriving one by one cost a few
// searches, not one each. A search that takes longer than 200 ms is busy: BusyChanged(true) and
// the status "Finding ideas..." until it ends.
class IdeasPanel : public QWidget
{
    Q_OBJECT

public:
    explicit IdeasPanel(const ResultsModel& results, QWidget* parent = nullptr);
    ~IdeasPanel() override;

    // The keyword list's lines now, and how to append lines at its end.
    void SetKeywordList(std::function<QStringList()> lines,
                        std::function<void(const QStringList&)> append);
    // "Add to Keywords" is off during a run.
    void SetRunning(bool running);

    // The table or the keyword list changed: recomputes soon when shown, else when next shown.
    void ScheduleRefresh();
    // Starts finding the ideas at once (after the search in progress, if any).
    void Refresh();
    // The list does not show the table and keyword list as they are yet.
    bool IsStale() const { return m_stale || m_searching; }
    bool IsBusy() const { return m_busy; }
    // How long a search runs before it is busy (tests shorten it; 0: at once).
    void SetBusyDelay(int ms) { m_busyTimer.setInterval(ms); }

    const std::vector<KeywordIdea>& Ideas() const;
    // The checked ideas, in ranked order (hidden by the filter or not).
    QStringList CheckedIdeas() const;

    QTableView* Table() const { return m_table; }
    QLineEdit* Filter() const { return m_filter; }
    QPushButton* AddButton() const { return m_add; }
    QLabel* Status() const { return m_status; }

    // The button's handler: appends the checked ideas that are not lines of the list yet, and
    // unchecks them.
    void AddToKeywords();

Q_SIGNALS:
    void BusyChanged(bool busy);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Found
    {
        std::vector<KeywordIdea> ideas;
        qsizetype rows = 0;
        qsizetype rowsWithoutTags = 0;
        qint64 costMs = 0;
    };

    void Show(Found found);
    void UpdateButton();
    void SetBusy(bool busy);

    const ResultsModel& m_results;
    std::function<QStringList()> m_lines;
    std::function<void(const QStringList&)> m_append;
    bool m_running = false;
    bool m_stale = true;
    bool m_searching = false;
    qint64 m_lastCostMs = 0;
    QTimer m_refreshTimer;
    QTimer m_busyTimer;
    bool m_busy = false;
    QFutureWatcher<Found> m_search;
    IdeasTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_filter = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_status = nullptr;
};
