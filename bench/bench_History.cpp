// The research history's costs on a real file in a temporary folder:
// - keeping one row, one details request and one search request with its response body, each a
//   commit of its own: median and 99th percentile (counters median_us, p99_us);
// - a history of 1,000 runs and 100,000 rows (with a request per row and a search response per
//   20 rows): listing the runs, and exporting its 2,000-row run to a project file, a CSV and an
//   HTML file; the file's size per 1,000 rows (counter bytes_per_1000_rows of BM_BigHistorySize).

#include "BenchMain.h"
#include "BulkHistory.h"
#include "RealisticRows.h"
#include "core/files/Exports.h"
#include "core/files/ProjectFile.h"
#include "core/history/HistoryStore.h"
#include "core/quota/QuotaDay.h"
#include "core/table/ResultsModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int DescriptionLength = 600;
constexpr int SearchBodyBytes = 20000;
const QString Fingerprint = QStringLiteral("0123456789abcdef");

QByteArray SearchBody()
{
    QByteArray body = "{\"kind\":\"youtube#searchListResponse\",\"items\":[";
    while (body.size() < SearchBodyBytes)
        body += "{\"kind\":\"youtube#searchResult\",\"id\":{\"videoId\":\"abcdefghijk\"}},";
    return body;
}

// Runs one keeping step per iteration, timing each, and reports the median and the 99th
// percentile of those times.
template <typename Step> void TimeEachCommit(benchmark::State& state, Step&& step)
{
    std::vector<double> micros;
    micros.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_RowCommit(benchmark::State& state)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    const qint64 run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("k")}, Fingerprint);
    ResultsModel rows;
    FillRealistic(rows, 1000, DescriptionLength);
    int i = 0;
    TimeEachCommit(state, [&] { store.RecordRow(run, *rows.Row(i++ % 1000).record); });
    if (!store.IsOpen())
        state.SkipWithError(qPrintable(store.Problem()));
}
BENCHMARK(BM_RowCommit)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_DetailsRequestCommit(benchmark::State& state)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    const qint64 run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("k")}, Fingerprint);
    TimeEachCommit(state, [&] {
        store.RecordRequest(run, RequestKind::Details, QStringLiteral("abcdefghijk"), 200, {}, 90,
                            Fingerprint);
    });
}
BENCHMARK(BM_DetailsRequestCommit)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

void BM_SearchRequestCommit(benchmark::State& state)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    const qint64 run = store.BeginRun(RunSource::CommandLine, {QStringLiteral("k")}, Fingerprint);
    const QByteArray body = SearchBody();
    qsizetype line = 0;
    TimeEachCommit(state, [&] {
        store.RecordKeywordStarting(run, line++, 0);
        store.RecordRequest(run, RequestKind::Search, QStringLiteral("keyword"), 200, body, 200,
                            Fingerprint);
    });
}
BENCHMARK(BM_SearchRequestCommit)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// 1,000 runs, 100,000 rows: run 1 has 2,000 rows, the others 98 or 99.
struct BigHistory
{
    QTemporaryDir dir;
    QString fileName = dir.filePath(QStringLiteral("history.sqlite"));
    qint64 bigRun = 0;
    qint64 rowCount = 0;

    BigHistory()
    {
        BulkHistory bulk(fileName, QStringLiteral("big"));
        QRandomGenerator random(7);
        const QByteArray body = SearchBody();
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-20);
        int index = 0;
        for (int r = 0; r < 1000; ++r) {
            const int rows = r == 0 ? 2000 : (r <= 98 ? 99 : 98);
            const int keywords = (rows + 19) / 20;
            QStringList lines;
            for (int k = 0; k < keywords; ++k)
                lines.append(QStringLiteral("keyword %1").arg(k));
            const QString time = start.addSecs(r * 600).toString(Qt::ISODateWithMs);
            const qint64 id = bulk.AddRun(time, lines, Fingerprint);
            if (r == 0)
                bigRun = id;
            for (int k = 0; k < keywords; ++k) {
                bulk.AddSearch(id, k, k * 20, time, body);
                bulk.AddRequest(id, time, "search", lines[k], Fingerprint);
            }
            for (int i = 0; i < rows; ++i) {
                const auto record = RealisticRecord(random, index++, DescriptionLength);
                bulk.AddRow(id, i, time, *record);
                bulk.AddRequest(id, time, "details", record->id, Fingerprint);
                ++rowCount;
            }
        }
        bulk.Finish();
    }
};

BigHistory& Big()
{
    static BigHistory history;
    return history;
}

void BM_BigHistoryList(benchmark::State& state)
{
    BigHistory& big = Big();
    HistoryStore store(big.fileName);
    qsizetype runs = 0;
    for (auto _ : state) {
        const QList<RunSummary> list = store.ListRuns();
        runs = list.size();
        benchmark::DoNotOptimize(list);
    }
    if (runs != 1000)
        state.SkipWithError("the history does not hold 1,000 runs");
}
BENCHMARK(BM_BigHistoryList)->Unit(benchmark::kMillisecond);

// Opening the store (which also applies the retention limit), then listing: what
// "korvelo-cli history list" costs apart from the program's start.
void BM_BigHistoryOpenAndList(benchmark::State& state)
{
    BigHistory& big = Big();
    for (auto _ : state) {
        HistoryStore store(big.fileName);
        benchmark::DoNotOptimize(store.ListRuns());
    }
}
BENCHMARK(BM_BigHistoryOpenAndList)->Unit(benchmark::kMillisecond);

void BM_BigHistoryExport(benchmark::State& state)
{
    BigHistory& big = Big();
    HistoryStore store(big.fileName);
    QTemporaryDir out;
    int rows = 0;
    for (auto _ : state) {
        const std::optional<LoadedRun> loaded = store.LoadRun(big.bigRun);
        const QStringList lines = loaded ? loaded->keywordLines : QStringList();
        ResultsModel model;
        if (loaded)
            model.AddResultRows(loaded->rows);
        SaveProject(lines, model, out.filePath(QStringLiteral("run.kvo")));
        ExportToCSV(model, out.filePath(QStringLiteral("run.csv")));
        ExportToHTML(model, out.filePath(QStringLiteral("run.html")));
        rows = model.RowCount();
    }
    if (rows != 2000)
        state.SkipWithError("the run does not hold 2,000 rows");
}
BENCHMARK(BM_BigHistoryExport)->Unit(benchmark::kMillisecond);

void BM_BigHistoryLoadOnly(benchmark::State& state)
{
    BigHistory& big = Big();
    HistoryStore store(big.fileName);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.LoadRun(big.bigRun));
    }
}
BENCHMARK(BM_BigHistoryLoadOnly)->Unit(benchmark::kMillisecond);

// One reading of the quota counts from the request log without a store (QuotaMeter::Refresh):
// at the window's start, at each run's start and end, and once per korvelo-cli search or quota.
// Between readings the window adds its own requests in memory. The big history holds a week of
// runs with about 15,000 requests a day; range(0) is how many hours before its last run the
// count starts: 16 hours take in about 10,000 requests (a full day's default quota), 120 hours
// about 75,000.
void BM_BigHistoryQuotaCounts(benchmark::State& state)
{
    BigHistory& big = Big();
    // BigHistory's runs start 20 days before it was made, 10 minutes apart.
    const QDateTime lastRun = QDateTime::currentDateTimeUtc().addDays(-20).addSecs(999 * 600);
    const QDateTime since = lastRun.addSecs(-state.range(0) * 3600);
    std::optional<RequestCounts> counts;
    for (auto _ : state) {
        counts = HistoryStore::ReadRequestCounts(big.fileName, Fingerprint, since);
        benchmark::DoNotOptimize(counts);
    }
    state.counters["requests_counted"] = counts ? double(counts->searches + counts->details) : -1;
}
BENCHMARK(BM_BigHistoryQuotaCounts)->Arg(16)->Arg(120)->Unit(benchmark::kMillisecond);

void BM_BigHistorySize(benchmark::State& state)
{
    BigHistory& big = Big();
    for (auto _ : state)
        benchmark::DoNotOptimize(QFileInfo(big.fileName).size());
    const double bytes = double(QFileInfo(big.fileName).size());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["bytes_per_1000_rows"] = bytes / double(big.rowCount) * 1000.0;
}
BENCHMARK(BM_BigHistorySize)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    return RunBenchmarks(argc, argv);
}
