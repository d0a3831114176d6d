#pragma once

#include "core/summary/KeywordSummary.h"

#include <QAbstractTableModel>

#include <vector>

// The summary table: one row per keyword, the columns of SummaryColumnCaptions. Sorts by any
// column, numbers by their value (the first click puts the largest first) and the keyword as
// text; empty cells go last in either direction, and ties keep the keywords' table order. The
// sort stays when the summaries are replaced.
class SummaryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The index of the row's keyword in the summaries, under this role.
    static constexpr int SummaryIndexRole = Qt::UserRole + 1;

    explicit SummaryTableModel(QObject* parent = nullptr);

    void SetSummaries(std::vector<KeywordSummary> summaries);
    const std::vector<KeywordSummary>& Summaries() const { return m_summaries; }
    // The row showing the keyword at summaryIndex, or -1.
    int RowOfSummary(int summaryIndex) const;
    int SummaryOfRow(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The Score header's tooltip gives the formula.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void ApplySort();

    std::vector<KeywordSummary> m_summaries;
    std::vector<QStringList> m_cells;
    // m_order[row] is the summary shown in that row; m_rowOf is its inverse.
    std::vector<int> m_order;
    std::vector<int> m_rowOf;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
