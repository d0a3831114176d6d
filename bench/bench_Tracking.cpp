// Tracking's costs on a history of 1,000 runs and 100,000 rows (each keyword's search response
// kept, its elements carrying their channel; rows without a channel of their own, as runs kept
// before rows carried one, so every channel is read from the search responses):
// - comparing its two 2,000-row runs, from reading both to the comparison;
// - the trend of a keyword that 200 of the runs searched, with two channels followed.

#include "BenchMain.h"
#include "BulkHistory.h"
#include "RealisticRows.h"
#include "core/history/HistoryStore.h"
#include "core/tracking/KeywordTrend.h"
#include "core/tracking/RunComparison.h"
#include "core/tracking/TrackedRun.h"
#include "core/tracking/TrendChart.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

namespace {

constexpr int DescriptionLength = 600;
const QString Fingerprint = QStringLiteral("0123456789abcdef");
const QString Followed = QStringLiteral("espresso");

QString ChannelOf(int index)
{
    return QStringLiteral("UC%1").arg(index % 150, 22, 10, QLatin1Char('0'));
}

// A search response of 20 elements, as the API gives it, with each element's channel.
QByteArray SearchBody(const QStringList& ids, const QStringList& channels)
{
    QByteArray items;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!items.isEmpty())
            items += ',';
        items +=
            R"({"kind":"youtube#searchResult","etag":"Xy1AbCdEfGhIjKlMnOpQrStUvWx","id":{"kind":"youtube#video","videoId":")" +
            ids[i].toUtf8() +
            R"("},"snippet":{"publishedAt":"2024-05-01T10:00:00Z","channelId":")" +
            channels[i].toUtf8() +
            R"(","title":"A title of a realistic length for a video found by search","description":"The first words of the description as the search gives them, cut short after about one line of text...","thumbnails":{"default":{"url":"https://i.ytimg.com/vi/x/default.jpg","width":120,"height":90}},"channelTitle":"Channel )" +
            channels[i].toUtf8() + R"(","liveBroadcastContent":"none"}})";
    }
    return R"({"kind":"youtube#searchListResponse","pageInfo":{"totalResults":1000000,"resultsPerPage":20},"items":[)" +
           items + "]}";
}

// Runs 1 and 2 have 2,000 rows (the same 100 keywords), the others 96 or 97 (100,000 in all); every
// fifth run searches the followed keyword first.
struct TrackingHistory
{
    QTemporaryDir dir;
    QString fileName = dir.filePath(QStringLiteral("history.sqlite"));
    qint64 rowCount = 0;

    TrackingHistory()
    {
        BulkHistory bulk(fileName, QStringLiteral("tracking"));
        QRandomGenerator random(7);
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-20);
        int index = 0;
        for (int r = 0; r < 1000; ++r) {
            const int rows = r < 2 ? 2000 : (r < 194 ? 97 : 96);
            const int keywords = (rows + 19) / 20;
            QStringList lines;
            for (int k = 0; k < keywords; ++k)
                lines.append(r % 5 == 4 && k == 0 ? Followed
                                                  : QStringLiteral("keyword %1").arg(k + r % 7));
            const QString time = start.addSecs(r * 600).toString(Qt::ISODateWithMs);
            const qint64 id = bulk.AddRun(time, lines, Fingerprint);
            for (int k = 0; k < keywords; ++k) {
                const int count = std::min(20, rows - k * 20);
                QStringList ids;
                QStringList channels;
                for (int i = 0; i < count; ++i) {
                    // Videos stay with their keyword from run to run, in a shifting order.
                    const int video = (k * 20 + (i + r) % count) % 5000;
                    ids.append(QStringLiteral("v%1").arg(video, 10, 10, QLatin1Char('0')));
                    channels.append(ChannelOf(video));
                }
                bulk.AddSearch(id, k, k * 20, time, SearchBody(ids, channels));
                for (int i = 0; i < count; ++i) {
                    auto record = RealisticRecord(random, index++, DescriptionLength);
                    record->id = ids[i];
                    record->keyword = lines[k];
                    record->rank = k * 20 + i + 1;
                    bulk.AddRow(id, k * 20 + i, time, *record);
                    ++rowCount;
                }
            }
        }
        bulk.Finish();
    }
};

TrackingHistory& History()
{
    static TrackingHistory history;
    return history;
}

void BM_CompareTwo2000RowRuns(benchmark::State& state)
{
    TrackingHistory& history = History();
    HistoryStore store(history.fileName, 0);
    size_t videos = 0;
    for (auto _ : state) {
        const std::optional<TrackedRun> older = LoadTrackedRun(store, 1);
        const std::optional<TrackedRun> newer = LoadTrackedRun(store, 2);
        if (!older || !newer)
            break;
        const RunComparison comparison = CompareRuns(*older, *newer, {ChannelOf(3)});
        videos = 0;
        for (const KeywordComparison& keyword : comparison.keywords)
            videos += keyword.videos.size();
    }
    state.counters["videos"] = double(videos);
    if (videos < 2000)
        state.SkipWithError("the comparison does not hold 2,000 videos");
}
BENCHMARK(BM_CompareTwo2000RowRuns)->Unit(benchmark::kMillisecond);

void BM_KeywordTrendOver200Runs(benchmark::State& state)
{
    TrackingHistory& history = History();
    HistoryStore store(history.fileName, 0);
    size_t points = 0;
    for (auto _ : state) {
        const std::optional<KeywordTrend> trend =
            LoadKeywordTrend(store, Followed, {ChannelOf(3), ChannelOf(11)});
        if (!trend)
            break;
        points = trend->points.size();
        benchmark::DoNotOptimize(LayoutTrendChart(*trend, DefaultTrendChartSize));
    }
    state.counters["runs"] = double(points);
    state.counters["history_rows"] = double(history.rowCount);
    if (points != 200)
        state.SkipWithError("the trend does not cover 200 runs");
}
BENCHMARK(BM_KeywordTrendOver200Runs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    return RunBenchmarks(argc, argv);
}
