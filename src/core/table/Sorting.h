#pragma once

#include "core/VideoRecord.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QCollator;
class ResultsModel;
struct ResultRow;

// How the sort in progress compares cells.
enum SortMode : int
{
    smText = 0,
    smNumber = 1,
    smDate = 2,
};

// The comparison mode of a column: 0 and 7 to 10 numbers, 1 to 5 text, 6 dates.
SortMode SortModeOfColumn(int column);

// The sort state of the results table. One instance lives as long as the program: nothing
// resets it, not clearing the table, a new run or opening a project.
class SortState
{
public:
    SortMode Mode() const { return m_mode; }
    void SetMode(SortMode mode) { m_mode = mode; }

    // False: the column's first order (text ascending, numbers largest first, dates earliest
    // first); true: the reverse. Columns outside 0 to 10 are never descending.
    bool SortDescending(int column) const;
    void ToggleSortDescending(int column);

private:
    SortMode m_mode = smText;
    std::array<bool, ResultColumnCount> m_sortDescending{};
};

// Reads a text as a date-time in the locale's short date form, optionally with a time. Always
// writes value (the zero date-time on failure). Writes the text and the verdict as debug lines.
bool IsValidDate(const QString& text, QDateTime& value);

// 1 when a is greater, 0 when equal, -1 when smaller.
int CompareInts(int64_t a, int64_t b);
// 1 when a is later, 0 when equal, -1 when earlier; compares the wall-clock date and time.
int CompareDates(const QDateTime& a, const QDateTime& b);

// Compares two rows by the cell of column parameter + 1 (the captions for -1) in the state's
// mode, reversed when that column sorts descending. Numbers are read with IsValidInt64. Missing
// rows compare equal. Not a strict weak order: a number that fails to read still counts with its
// digits, while two failures compare equal. collator: the text comparison to use; null makes one
// for the current locale.
int CompareRows(const ResultRow* first, const ResultRow* second, int parameter,
                const SortState& state, const QCollator* collator = nullptr);

// The rows' new order for a sort with parameter (column - 1): entry i is the old index of the
// row that goes to place i. Each cell is converted once into a key unless perComparison is set,
// which calls CompareRows for every comparison (and so writes its debug lines); texts on Windows
// are compared anew either way, as Qt's sort keys there do not follow the comparison. Both give
// the same order: a merge sort, safe with a comparison that is not a strict weak order.
std::vector<int> SortedOrder(const ResultsModel& model, int parameter, const SortState& state,
                             bool perComparison);

// A click on the header of column: logs the index, sets the mode, sorts every row of the model
// in place and toggles the column's flag (also when the table is empty).
void SortResults(ResultsModel& model, int column, SortState& state);
