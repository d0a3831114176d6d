/*
 * Holds the keyword summaries behind the summary table and maps between the rows shown and the
 * summaries' own order. SetSummaries builds every row's display strings once and resets the model.
 * Both SetSummaries and sort rebuild m_order from table order, reorder it through ApplySort, and
 * refresh m_rowOf as its inverse, so each vector keeps one entry per summary. data reads every
 * cell through m_order, so a cell stays with its summary whatever the sort. A column chosen
 * through sort keeps applying to later SetSummaries calls.
 */
#include "gui/summary/SummaryTableModel.h"

#include "core/platform/LocaleFacts.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

SummaryTableModel::SummaryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A full reset rather than a row-by-row update, so attached views lose their selection and current
// index; SummaryWindow::Refresh selects the kept keyword again afterwards.
void SummaryTableModel::SetSummaries(std::vector<KeywordSummary> summaries)
{
    beginResetModel();
    m_summaries = std::move(summaries);
    m_cells.clear();
    m_cells.reserve(m_summaries.size());
    for (const KeywordSummary& summary : m_summaries)
        m_cells.push_back(SummaryCells(summary));
    // Start from table order, 0, 1, 2, ... With no sort column (m_sortColumn is -1) the rows stay
    // in this order. Otherwise the stable sort keeps ties in this order.
    m_order.resize(m_summaries.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn >= 0)
        ApplySort();
    // Inverse of m_order: if m_order is {2, 0, 1}, then m_rowOf is {1, 2, 0}, so summary 2 is
    // shown in row 0.
    m_rowOf.assign(m_order.size(), 0);
    for (size_t row = 0; row < m_order.size(); ++row)
        m_rowOf[size_t(m_order[row])] = int(row);
    endResetModel();
}

int SummaryTableModel::RowOfSummary(int summaryIndex) const
{
    // Any index outside the summaries gives -1 instead of reading past m_rowOf, including -1
    // itself and indexes from an older set of summaries.
    if (summaryIndex < 0 || summaryIndex >= int(m_rowOf.size()))
        return -1;
    return m_rowOf[size_t(summaryIndex)];
}

int SummaryTableModel::SummaryOfRow(int row) const
{
    if (row < 0 || row >= int(m_order.size()))
        return -1;
    return m_order[size_t(row)];
}

int SummaryTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_summaries.size());
}

int SummaryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : SummaryColumnCount;
}

QVariant SummaryTableModel::data(const QModelIndex& index, int role) const
{
    // Checked before m_order is indexed; invalid indexes and rows or columns past the end give an
    // empty value.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= SummaryColumnCount)
        return {};
    // Maps the display row to its summary, and every role below reads through it.
    const int summary = m_order[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_cells[size_t(summary)][index.column()];
    case Qt::ToolTipRole:
        // Keywords longer than the column can be read whole.
        if (index.column() == SummaryKeyword)
            return QStringLiteral("<qt>%1</qt>")
                .arg(m_cells[size_t(summary)][SummaryKeyword].toHtmlEscaped());
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(index.column() == SummaryKeyword
                                       ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                       : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    // Gives the summary's index, not the row, so it stays right under any sort.
    case SummaryIndexRole:
        return summary;
    default:
        return {};
    }
}

QVariant SummaryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range keep the base class's answers.
    if (orientation != Qt::Horizontal || section < 0 || section >= SummaryColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return SummaryColumnCaptions()[size_t(section)];
    case Qt::ToolTipRole:
        if (section == SummaryScore)
            return ScoreFormulaText();
        return {};
    case Qt::InitialSortOrderRole:
        // The first click puts the largest numbers first, as in the results table.
        return section == SummaryKeyword ? Qt::AscendingOrder : Qt::DescendingOrder;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(section == SummaryKeyword
                                       ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                       : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {};
    }
}

void SummaryTableModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table is ignored, -1 included, so the order and m_sortColumn stay as
    // they are.
    if (column < 0 || column >= SummaryColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes (a view's selection and current index) are tied to the summary each
    // one shows before the reorder, then moved to that summary's new row in the same column.
    const QModelIndexList oldPersistent = persistentIndexList();
    std::vector<int> summaryOfOld;
    for (const QModelIndex& old : oldPersistent)
        summaryOfOld.push_back(m_order[size_t(old.row())]);
    m_sortColumn = column;
    m_sortOrder = order;
    // Sorting again from table order, not from the current order, makes ties fall back to the
    // keywords' table order rather than to the previous sort.
    std::iota(m_order.begin(), m_order.end(), 0);
    ApplySort();
    // m_rowOf already has one entry per summary from SetSummaries, so only its values are
    // rewritten here.
    for (size_t row = 0; row < m_order.size(); ++row)
        m_rowOf[size_t(m_order[row])] = int(row);
    QModelIndexList newPersistent;
    for (qsizetype i = 0; i < oldPersistent.size(); ++i)
        newPersistent.append(
            index(m_rowOf[size_t(summaryOfOld[size_t(i)])], oldPersistent[i].column()));
    changePersistentIndexList(oldPersistent, newPersistent);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SummaryTableModel::ApplySort()
{
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (m_sortColumn == SummaryKeyword) {
        // Collation in the current locale with numeric mode, so "keyword 9" sorts before "keyword
        // 10". Case sensitivity makes keywords that differ only in case unequal.
        QCollator collator(CurrentLocale());
        collator.setCaseSensitivity(Qt::CaseSensitive);
        collator.setNumericMode(true);
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const int result =
                collator.compare(m_summaries[size_t(a)].keyword, m_summaries[size_t(b)].keyword);
            // Descending flips the comparison instead of reversing the sorted result, so equal
            // keywords keep table order in both directions.
            return descending ? result > 0 : result < 0;
        });
        return;
    }
    // The keys are computed once per summary rather than in every comparison. They are indexed by
    // summary index, as m_order's entries are.
    std::vector<std::optional<qint64>> keys;
    keys.reserve(m_summaries.size());
    for (const KeywordSummary& summary : m_summaries)
        keys.push_back(SummaryNumber(summary, m_sortColumn));
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const std::optional<qint64>& x = keys[size_t(a)];
        const std::optional<qint64>& y = keys[size_t(b)];
        // A value sorts before an empty cell. Two empty cells compare equal and keep table order.
        // With keys {5, empty, 3} sorted descending, the order becomes 0, 2, 1, and ascending
        // gives 2, 0, 1.
        if (!x || !y)
            return x.has_value() && !y.has_value(); // empty last, either way
        return descending ? *x > *y : *x < *y;
    });
}
