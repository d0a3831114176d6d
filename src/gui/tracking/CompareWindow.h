#pragma once

#include "core/tracking/RunComparison.h"
#include "core/tracking/TrackedRun.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

// The window "Korvelo - Compare Runs": two kept runs read against each other. At the top the
// heading and the notes (different options, keywords of one run only), your channels (edited
// here and kept in the settings), then the keywords' figures and every video's change, each
// table sortable by every column; rows are tinted by their change, your channels' rows are bold
// on amber. Export CSV... and Export HTML... write what it shows; "Keyword Trend" on a row's
// context menu opens that keyword's trend. Not modal; it deletes itself when closed.
class CompareWindow : public QWidget
{
    Q_OBJECT

public:
    // historyFileName: where the trend is read (empty: the usual history file).
    CompareWindow(TrackedRun first, TrackedRun second, const QString& historyFileName = {},
                  QWidget* parent = nullptr);

    const RunComparison& Comparison() const { return m_comparison; }
    QLabel* Notes() const { return m_notes; }
    QLineEdit* Channels() const { return m_channels; }
    QTableView* KeywordTable() const { return m_keywordTable; }
    QTableView* VideoTable() const { return m_videoTable; }

    // Keeps the channels typed in the settings and marks their videos.
    void ApplyChannelsClick();
    void ExportCsvClick();
    void ExportHtmlClick();
    // Opens the trend of the keyword of the table's row (a proxy row of either table).
    void OpenTrend(const QString& keyword);

private:
    void Recompare();
    void ShowContextMenu(QTableView* table, const QPoint& position);

    TrackedRun m_first;
    TrackedRun m_second;
    QString m_historyFileName;
    RunComparison m_comparison;

    QLabel* m_notes = nullptr;
    QLineEdit* m_channels = nullptr;
    QStandardItemModel* m_keywords = nullptr;
    QStandardItemModel* m_videos = nullptr;
    QSortFilterProxyModel* m_keywordsSorted = nullptr;
    QSortFilterProxyModel* m_videosSorted = nullptr;
    QTableView* m_keywordTable = nullptr;
    QTableView* m_videoTable = nullptr;
};
