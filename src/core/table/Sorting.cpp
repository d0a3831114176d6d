/*
 * Sorts the results table by one column. SortResults sets the state's mode from the column, asks
 * SortedOrder for a permutation, hands it to ResultsModel::ApplyOrder, and then flips that
 * column's descending flag so that the next click reverses the order. SortedOrder either converts
 * each cell once into a number, date or collation key and sorts those, or, when per-comparison
 * logging is wanted, sorts row indexes through CompareRows. Both paths stable-sort the identity
 * permutation, so rows with equal cells keep their current relative order. Columns travel as
 * parameter = column - 1, where -1 stands for the caption.
 */
#include "core/table/Sorting.h"

#include "core/NumberText.h"
#include "core/platform/DebugLog.h"
#include "core/platform/LocaleFacts.h"
#include "core/table/ResultsModel.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>

SortMode SortModeOfColumn(int column)
{
    // Every other column, column 0 included, compares as a number.
    if (column >= 1 && column <= 5)
        return smText;
    if (column == ColumnUploaded)
        return smDate;
    return smNumber;
}

bool SortState::SortDescending(int column) const
{
    // Columns out of range read as not descending rather than indexing past the array.
    if (column < 0 || column >= ResultColumnCount)
        return false;
    return m_sortDescending[size_t(column)];
}

void SortState::ToggleSortDescending(int column)
{
    // A toggle for a column out of range does nothing.
    if (column < 0 || column >= ResultColumnCount)
        return;
    m_sortDescending[size_t(column)] = !m_sortDescending[size_t(column)];
}

bool IsValidDate(const QString& text, QDateTime& value)
{
    DebugLog(text);
    const bool valid = ReadShortDateTime(text, value);
    // On failure the zero date-time is written, so callers can still compare the value without
    // checking the verdict.
    if (!valid)
        value = ZeroDateTime();
    DebugLog(valid ? QStringLiteral("IsValidDate: True") : QStringLiteral("IsValidDate: False"));
    return valid;
}

int CompareInts(int64_t a, int64_t b)
{
    // Compares instead of subtracting, so extreme values cannot overflow the result.
    return a > b ? 1 : (a < b ? -1 : 0);
}

namespace {

constexpr qint64 MillisecondsPerDay = 24 * 60 * 60 * 1000;

// Days plus the time of day, as a count of milliseconds; an unusable value counts as the zero
// date-time.
qint64 WallClockValue(const QDateTime& value)
{
    const QDateTime& usable = value.isValid() ? value : ZeroDateTime();
    // Julian day times milliseconds per day, plus milliseconds into the day: 10:00 and 09:00 on
    // the same day differ by 3,600,000. The fields are read in the value's own time spec.
    return usable.date().toJulianDay() * MillisecondsPerDay + usable.time().msecsSinceStartOfDay();
}

template <typename T> int CompareValues(const T& a, const T& b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

const QString& CellOf(const ResultRow& row, int parameter)
{
    // A static empty string lets an out-of-range parameter still return a reference.
    static const QString empty;
    // -1 selects the caption; parameter k otherwise reads sub-item k, the text of column k + 1.
    if (parameter == -1)
        return row.Caption();
    if (parameter < 0 || parameter >= SubItemCount)
        return empty;
    return row.SubItem(parameter);
}

QCollator MakeCollator()
{
    QCollator collator(CurrentLocale());
    // Case differences take part in the comparison rather than being ignored.
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

#ifdef Q_OS_WIN
// Qt's sort keys on Windows fill half of each key, leave the rest unset and compare it by UTF-16
// units: equal texts get unequal keys, and others come out of order. Texts are compared anew
// there, through the system's own comparison.
constexpr bool SortKeysUsable = false;
#else
constexpr bool SortKeysUsable = true;
#endif

bool IsCLocale(const QCollator& collator)
{
    return collator.locale().language() == QLocale::C;
}

struct NumberKey
{
    int64_t value;
    bool valid;
};

struct DateKey
{
    qint64 value;
    bool valid;
};

int CompareNumberKeys(const NumberKey& x, const NumberKey& y)
{
    // Two unreadable cells tie; otherwise the arguments are swapped, so in the first order 500
    // comes before 20.
    if (!x.valid && !y.valid)
        return 0;
    return CompareInts(y.value, x.value);
}

int CompareDateKeys(const DateKey& x, const DateKey& y)
{
    // Dates compare in natural order, earliest first.
    if (!x.valid && !y.valid)
        return 0;
    return CompareValues(x.value, y.value);
}

// Sorts the identity permutation with compare(a, b) < 0 as "a goes first", by merge sort.
template <typename Compare>
std::vector<int> MergeSortedOrder(int count, bool reversed, Compare compare)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // The comparison is negated rather than the sorted result reversed, so ties keep their current
    // order in both directions.
    if (reversed)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return -compare(a, b) < 0; });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return compare(a, b) < 0; });
    return order;
}

// Same as MergeSortedOrder, for small keys kept beside their row index so that the sort walks
// memory in order.
template <typename Key, typename Compare>
std::vector<int> MergeSortedKeys(const std::vector<Key>& keys, bool reversed, Compare compare)
{
    struct Entry
    {
        Key key;
        int index;
    };
    // Each entry carries a copy of its key, so the sort never reaches back into the rows.
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        entries.push_back(Entry{keys[i], int(i)});
    if (reversed)
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            return -compare(a.key, b.key) < 0;
        });
    else
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const Entry& a, const Entry& b) { return compare(a.key, b.key) < 0; });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries)
        order.push_back(entry.index);
    return order;
}

} // namespace

int CompareDates(const QDateTime& a, const QDateTime& b)
{
    return CompareValues(WallClockValue(a), WallClockValue(b));
}

int CompareRows(const ResultRow* first, const ResultRow* second, int parameter,
                const SortState& state, const QCollator* collator)
{
    // Missing rows tie instead of being dereferenced.
    if (!first || !second)
        return 0;
    const QString& x = CellOf(*first, parameter);
    const QString& y = CellOf(*second, parameter);

    int result = 0;
    switch (state.Mode()) {
    case smText:
        if (collator) {
            result = collator->compare(x, y);
        } else {
            // Without a supplied collator, a fresh one is built for every comparison.
            const QCollator own = MakeCollator();
            result = own.compare(x, y);
        }
        break;
    case smNumber: {
        NumberKey a{};
        NumberKey b{};
        a.valid = IsValidInt64(x, a.value);
        b.valid = IsValidInt64(y, b.value);
        result = CompareNumberKeys(a, b);
        break;
    }
    case smDate: {
        QDateTime a;
        QDateTime b;
        const bool validA = IsValidDate(x, a);
        const bool validB = IsValidDate(y, b);
        // Two unreadable dates tie; a single unreadable one compares as the zero date-time that
        // IsValidDate wrote.
        result = (!validA && !validB) ? 0 : CompareDates(a, b);
        break;
    }
    }
    // The direction is read from column parameter + 1, the column that was clicked.
    return state.SortDescending(parameter + 1) ? -result : result;
}

std::vector<int> SortedOrder(const ResultsModel& model, int parameter, const SortState& state,
                             bool perComparison)
{
    const int count = model.RowCount();
    // Passes reversed as false because CompareRows already applies the descending flip itself;
    // flipping here too would cancel it.
    if (perComparison) {
        const QCollator collator = MakeCollator();
        return MergeSortedOrder(count, false, [&](int a, int b) {
            return CompareRows(&model.Row(a), &model.Row(b), parameter, state, &collator);
        });
    }

    // On the keyed paths the direction comes from the state here, once for the whole sort.
    const bool reversed = state.SortDescending(parameter + 1);
    switch (state.Mode()) {
    case smNumber: {
        std::vector<NumberKey> keys(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            NumberKey& key = keys[size_t(i)];
            key.valid = IsValidInt64(CellOf(model.Row(i), parameter), key.value);
        }
        return MergeSortedKeys(keys, reversed, CompareNumberKeys);
    }
    case smDate: {
        // Many rows share an upload day, and reading a date is the costly part.
        QHash<QString, DateKey> known;
        std::vector<DateKey> keys;
        keys.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            const QString& text = CellOf(model.Row(i), parameter);
            // Each distinct text is read only once; unlike IsValidDate, this path writes no debug
            // lines.
            auto found = known.constFind(text);
            if (found == known.constEnd()) {
                QDateTime value;
                const bool valid = ReadShortDateTime(text, value);
                // insert returns an iterator to the new entry, so the push below reads the same
                // key either way.
                found = known.insert(
                    text, DateKey{WallClockValue(valid ? value : ZeroDateTime()), valid});
            }
            keys.push_back(*found);
        }
        return MergeSortedKeys(keys, reversed, CompareDateKeys);
    }
    case smText:
        break;
    }

    const QCollator collator = MakeCollator();
    // In the C locale, or where sort keys are unusable, the collator compares the two texts on
    // every comparison.
    if (IsCLocale(collator) || !SortKeysUsable) {
        // Without a linguistic collation the comparison is the plain one: no key needed.
        return MergeSortedOrder(count, reversed, [&](int a, int b) {
            return collator.compare(CellOf(model.Row(a), parameter),
                                    CellOf(model.Row(b), parameter));
        });
    }
    // One key per row, indexed by row number, so the comparison is a plain key comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(collator.sortKey(CellOf(model.Row(i), parameter)));
    return MergeSortedOrder(count, reversed,
                            [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); });
}

void SortResults(ResultsModel& model, int column, SortState& state)
{
    if (column < 0 || column >= ResultColumnCount)
        return;
    DebugLog(QString::number(column));
    state.SetMode(SortModeOfColumn(column));
    // Only date readings write a line per comparison; keep them while someone is listening.
    const bool perComparison = state.Mode() == smDate && DebugLogEnabled();
    // With zero or one row nothing is reordered, but the flag still toggles below.
    if (model.RowCount() > 1)
        model.ApplyOrder(SortedOrder(model, column - 1, state, perComparison));
    // The toggle comes after the sort, so each sort reads the flag as it stood before this click
    // and the first click gives the column's first order.
    state.ToggleSortDescending(column);
}
