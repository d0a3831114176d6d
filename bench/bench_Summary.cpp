// The keyword summary: 100,000 rows over 5,000 keywords (rows of a keyword together, as a run
// appends them, and scattered, as after a sort by another column; and together with the channels
// and lengths a run keeps beside the rows); the chart's layout and its SVG text for 500 keywords.

#include "BenchMain.h"
#include "RealisticRows.h"
#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

const QDate AsOf(2024, 6, 1);

// count rows, each keyword's rows together or spread through the table. With channels, each row
// has a channel (of count / 4, one in ten hiding its count) and a length.
std::unique_ptr<ResultsModel> Rows(int count, int keywords, bool together, bool channels = false)
{
    auto model = std::make_unique<ResultsModel>();
    QRandomGenerator random(7);
    ChannelSizes sizes;
    for (int i = 0; i < count; ++i) {
        auto record = RealisticRecord(random, i, 40);
        const int keyword = together ? i / (count / keywords) : int((qint64(i) * 7919) % keywords);
        record->keyword = QStringLiteral("keyword %1").arg(keyword);
        RowExtras extras;
        if (channels) {
            const int channel = random.bounded(count / 4);
            extras.channelId = QStringLiteral("UC%1").arg(channel, 22, 10, QLatin1Char('0'));
            extras.durationSeconds = random.bounded(10, 7200);
            sizes.insert(extras.channelId,
                         channel % 10 == 0 ? std::nullopt
                                           : std::optional<int64_t>(random.bounded(0, 50000000)));
        }
        model->AddResultRow(std::move(record), std::move(extras));
    }
    model->AddChannelSizes(sizes);
    return model;
}

// state.range(0): 1 when each keyword's rows are together, 0 scattered, 2 together with
// channels and lengths.
void BM_Summarize100kRows5kKeywords(benchmark::State& state)
{
    const bool together = state.range(0) != 0;
    static const auto grouped = Rows(100000, 5000, true);
    static const auto scattered = Rows(100000, 5000, false);
    static const auto withChannels = Rows(100000, 5000, true, true);
    const ResultsModel& model =
        state.range(0) == 2 ? *withChannels : (together ? *grouped : *scattered);
    for (auto _ : state) {
        const std::vector<KeywordSummary> summaries = SummarizeKeywords(model, AsOf);
        benchmark::DoNotOptimize(summaries.data());
        if (summaries.size() != 5000)
            state.SkipWithError("wrong keyword count");
    }
    state.SetLabel(state.range(0) == 2 ? "together, with channels and lengths"
                   : together          ? "rows of a keyword together"
                                       : "rows scattered");
}
BENCHMARK(BM_Summarize100kRows5kKeywords)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

const std::vector<KeywordSummary>& FiveHundredKeywords()
{
    static const std::vector<KeywordSummary> summaries =
        SummarizeKeywords(*Rows(10000, 500, true), AsOf);
    return summaries;
}

void BM_LayoutChart500Keywords(benchmark::State& state)
{
    const std::vector<KeywordSummary>& summaries = FiveHundredKeywords();
    int labelled = 0;
    for (auto _ : state) {
        const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
        labelled = 0;
        for (const ChartPoint& point : chart.points)
            labelled += point.labelShown ? 1 : 0;
        benchmark::DoNotOptimize(chart.points.data());
    }
    state.counters["points"] = double(summaries.size());
    state.counters["labelled"] = labelled;
}
BENCHMARK(BM_LayoutChart500Keywords)->Unit(benchmark::kMillisecond);

void BM_ChartSvg500Keywords(benchmark::State& state)
{
    const ChartGeometry chart = LayoutChart(FiveHundredKeywords(), DefaultChartSize);
    for (auto _ : state) {
        const QString svg = ChartSvgElement(chart);
        benchmark::DoNotOptimize(svg.constData());
    }
}
BENCHMARK(BM_ChartSvg500Keywords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    return RunBenchmarks(argc, argv);
}
