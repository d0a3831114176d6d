#pragma once

#include "core/VideoRecord.h"
#include "core/search/ChannelSizes.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// One row of the results table: its cell texts, built once when appended, the record it owns and
// what it carries beside the record (nothing for a row read from a project file).
struct ResultRow
{
    RowCells cells;
    std::unique_ptr<VideoRecord> record;
    RowExtras extras;

    const QString& Caption() const { return cells[0]; }
    // Sub-item k is the text of column k + 1.
    const QString& SubItem(int k) const { return cells[k + 1]; }
};

// The results table's rows. Rows are only appended at the end; sorting reorders them in place;
// clearing releases every record.
class ResultsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ResultsModel(QObject* parent = nullptr);
    ~ResultsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Appends one row at the end for a filled record; the row takes the record.
    void AddResultRow(std::unique_ptr<VideoRecord> record, RowExtras extras = {});
    // Appends a row for each record, in order; extras is empty (none) or one for each record.
    void AddResultRows(const std::vector<VideoRecord>& records,
                       const std::vector<RowExtras>& extras = {});
    // Removes every row and releases its record, and forgets the channel sizes.
    void Clear();

    // The subscriber counts known for the rows' channels (see ChannelSizes); a later answer for
    // a channel replaces the earlier one.
    void AddChannelSizes(const ChannelSizes& sizes);
    const ChannelSizes& KnownChannelSizes() const { return m_channelSizes; }

    int RowCount() const { return int(m_rows.size()); }
    const ResultRow& Row(int index) const { return m_rows[size_t(index)]; }

    // Puts the rows into a new order: newOrder[i] is the old index of the row that goes to i.
    // newOrder must be a permutation of 0 .. RowCount() - 1.
    void ApplyOrder(const std::vector<int>& newOrder);

Q_SIGNALS:
    // AddChannelSizes took some: figures drawn from the sizes are out of date.
    void ChannelSizesAdded();

private:
    std::vector<ResultRow> m_rows;
    ChannelSizes m_channelSizes;
};
