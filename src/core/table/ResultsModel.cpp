/*
 * Holds the results table's rows for Qt views. Each row owns its record and keeps cell texts built
 * once when it is appended; data() and headerData() serve those texts, with each column's
 * alignment taken from ResultColumns(). Rows arrive only through AddResultRow (AddResultRows
 * copies each record into one), leave only through Clear, and are permuted in place by ApplyOrder,
 * which also remaps persistent indexes so that selections follow their rows. Channel sizes are
 * kept beside the rows and are forgotten with them.
 */
#include "core/table/ResultsModel.h"

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultsModel::~ResultsModel() = default;

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    // A table model has no children, so any valid parent gets zero rows and views treat the model
    // as flat.
    return parent.isValid() ? 0 : RowCount();
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultColumnCount;
}

// Maps a column's horizontal alignment to Qt flags, always centred vertically; the return after
// the switch catches a value outside the three enumerators.
static Qt::Alignment QtAlignment(ColumnAlignment alignment)
{
    switch (alignment) {
    case ColumnAlignment::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case ColumnAlignment::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    // Guards the vector reads below against stale or out-of-range indexes.
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= ResultColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Accessible text is the same stored cell, so a screen reader reads exactly what is shown.
        return m_rows[size_t(index.row())].cells[size_t(index.column())];
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(QtAlignment(ResultColumns()[size_t(index.column())].alignment));
    default:
        return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and unknown sections go to the base class, which supplies its own defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= ResultColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const ResultColumnInfo& column = ResultColumns()[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(column.caption);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(QtAlignment(column.alignment));
    default:
        return {};
    }
}

void ResultsModel::AddResultRow(std::unique_ptr<VideoRecord> record, RowExtras extras)
{
    // The new row's index is the current count; the begin/end pair must bracket the push_back so
    // views never see a count that disagrees with the rows.
    const int row = RowCount();
    beginInsertRows(QModelIndex(), row, row);
    ResultRow entry;
    // The cells are built from the record before it is moved into the entry, because the
    // moved-from pointer is empty afterwards.
    entry.cells = BuildRowCells(*record);
    entry.record = std::move(record);
    entry.extras = std::move(extras);
    m_rows.push_back(std::move(entry));
    endInsertRows();
}

void ResultsModel::AddResultRows(const std::vector<VideoRecord>& records,
                                 const std::vector<RowExtras>& extras)
{
    // In release builds a shorter extras list is tolerated: records past its end get default
    // extras.
    Q_ASSERT(extras.empty() || extras.size() == records.size());
    for (size_t i = 0; i < records.size(); ++i)
        AddResultRow(std::make_unique<VideoRecord>(records[i]),
                     i < extras.size() ? extras[i] : RowExtras());
}

void ResultsModel::Clear()
{
    // The sizes are dropped even when there are no rows, and without any model signal.
    m_channelSizes.clear();
    // No reset is signalled when there is nothing to remove.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ResultsModel::AddChannelSizes(const ChannelSizes& sizes)
{
    // Each pair is inserted in turn, so an answer already held for a channel is replaced by the
    // new one.
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        m_channelSizes.insert(it.key(), it.value());
    // Listeners hear of a change only when at least one size was given.
    if (!sizes.isEmpty())
        Q_EMIT ChannelSizesAdded();
}

void ResultsModel::ApplyOrder(const std::vector<int>& newOrder)
{
    Q_ASSERT(newOrder.size() == m_rows.size());
    // Views must be warned before the persistent indexes are read and before any row moves.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList oldPersistent = persistentIndexList();
    // The inverse permutation: for newOrder {2, 0, 1}, old row 2 goes to place 0, old 0 to 1 and
    // old 1 to 2, so newIndexOfOld is {1, 2, 0}.
    std::vector<int> newIndexOfOld(m_rows.size());
    for (size_t i = 0; i < newOrder.size(); ++i)
        newIndexOfOld[size_t(newOrder[i])] = int(i);
    // Follow each cycle of the permutation, moving rows within the vector: a second vector of
    // a large table costs more in fresh pages than the sort itself.
    std::vector<bool> placed(m_rows.size(), false);
    for (size_t start = 0; start < m_rows.size(); ++start) {
        if (placed[start])
            continue;
        // Trace for newOrder {2, 0, 1}: old row 0 is held; place 0 takes old 2, place 2 takes old
        // 1, then the source comes back to 0, so place 1 takes the held row, giving [old 2, old 0,
        // old 1].
        ResultRow held = std::move(m_rows[start]);
        size_t target = start;
        for (;;) {
            placed[target] = true;
            const size_t source = size_t(newOrder[target]);
            if (source == start)
                break;
            m_rows[target] = std::move(m_rows[source]);
            target = source;
        }
        m_rows[target] = std::move(held);
    }
    QModelIndexList newPersistent;
    newPersistent.reserve(oldPersistent.size());
    // Every persistent index keeps its column and moves to the new place of its old row.
    for (const QModelIndex& old : oldPersistent)
        newPersistent.append(index(newIndexOfOld[size_t(old.row())], old.column()));
    changePersistentIndexList(oldPersistent, newPersistent);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
