// Header clicks on a 100,000-row table: Views, Title and Uploaded, first and second click, with
// the debug lines off. And the peak memory of such a table with 1,000-character descriptions.

#include "BenchMain.h"
#include "RealisticRows.h"
#include "core/table/Sorting.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <random>

#include <sys/resource.h>

namespace {

constexpr int RowCount = 100000;

ResultsModel& Table()
{
    static ResultsModel* model = [] {
        auto* m = new ResultsModel;
        FillRealistic(*m, RowCount, 40);
        return m;
    }();
    return *model;
}

void Shuffle(ResultsModel& model, unsigned seed)
{
    std::vector<int> order(size_t(model.RowCount()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    model.ApplyOrder(order);
}

// state.range(0): the column; state.range(1): 1 for the first click, 2 for the second.
void BM_HeaderClick(benchmark::State& state)
{
    ResultsModel& model = Table();
    const int column = int(state.range(0));
    const bool second = state.range(1) == 2;
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        Shuffle(model, seed++);
        SortState sortState;
        if (second)
            sortState.ToggleSortDescending(column);
        state.ResumeTiming();
        SortResults(model, column, sortState);
    }
    state.SetLabel(QStringLiteral("%1, click %2")
                       .arg(QString::fromLatin1(ResultColumns()[size_t(column)].caption))
                       .arg(second ? 2 : 1)
                       .toStdString());
}
BENCHMARK(BM_HeaderClick)
    ->ArgsProduct({{ColumnViews, ColumnTitle, ColumnUploaded}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

long PeakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Run by itself (--benchmark_filter=BM_Memory) for a peak that is this table's alone.
void BM_Memory100kRowsLongDescriptions(benchmark::State& state)
{
    for (auto _ : state) {
        ResultsModel model;
        FillRealistic(model, RowCount, 1000, 2);
        SortState sortState;
        SortResults(model, ColumnTitle, sortState);
        SortResults(model, ColumnUploaded, sortState);
        benchmark::DoNotOptimize(model.RowCount());
    }
    state.counters["peak_RSS_MB"] = double(PeakResidentMegabytes());
}
BENCHMARK(BM_Memory100kRowsLongDescriptions)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    return RunBenchmarks(argc, argv);
}
