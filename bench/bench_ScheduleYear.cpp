// A year of a weekly schedule, kept by a user whose project may store API data longer than the
// default 30 days: 52 runs of the same 50 keywords, each keyword's search response and 20 rows
// kept (52,000 rows), with the requests a per-video run sends.
// - its size on disk (counters: bytes, rows);
// - "history trend KEYWORD -o trend.html" over it, the whole command as a user starts it
//   (target: under 200 ms), and the trend's reading and chart alone.

#include "BenchMain.h"
#include "BulkHistory.h"
#include "RealisticRows.h"
#include "TimedProcess.h"
#include "core/history/HistoryStore.h"
#include "core/tracking/KeywordTrend.h"
#include "core/tracking/TrendChart.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// 52 weeks times 50 keywords times 20 rows gives the 52,000 rows.
constexpr int Weeks = 52;
constexpr int Keywords = 50;
constexpr int RowsPerKeyword = 20;
constexpr int DescriptionLength = 600;
const QString Fingerprint = QStringLiteral("0123456789abcdef");
// Matches the line made for k = 17, so the trend follows one keyword that every weekly run
// searched.
const QString Followed = QStringLiteral("keyword 17");

QString ChannelOf(int video)
{
    // Videos share a channel when their numbers agree modulo 300: for example, video 303 and video
    // 3 both give "UC" followed by 3 padded to 22 digits.
    return QStringLiteral("UC%1").arg(video % 300, 22, 10, QLatin1Char('0'));
}

QByteArray SearchBody(const QStringList& ids)
{
    QByteArray items;
    for (const QString& id : ids) {
        if (!items.isEmpty())
            items += ',';
        // id.mid(1) drops the leading 'v', so "v0000000017" gives video 17 and that video's
        // channel.
        items +=
            R"({"kind":"youtube#searchResult","etag":"Xy1AbCdEfGhIjKlMnOpQrStUvWx","id":{"kind":"youtube#video","videoId":")" +
            id.toUtf8() + R"("},"snippet":{"publishedAt":"2024-05-01T10:00:00Z","channelId":")" +
            ChannelOf(id.mid(1).toInt()).toUtf8() +
            R"(","title":"A title of a realistic length for a video found by search","description":"The first words of the description as the search gives them, cut short after about one line of text...","thumbnails":{"default":{"url":"https://i.ytimg.com/vi/x/default.jpg","width":120,"height":90}},"channelTitle":"A channel","liveBroadcastContent":"none"}})";
    }
    return R"({"kind":"youtube#searchListResponse","pageInfo":{"totalResults":1000000,"resultsPerPage":20},"items":[)" +
           items + "]}";
}

struct YearHistory
{
    QTemporaryDir dir;
    QString dataFolder = dir.filePath(QStringLiteral("data"));
    // The path under dataFolder follows the organisation and application names set in main, and
    // the command is pointed at dataFolder through XDG_DATA_HOME.
    QString fileName = dataFolder + QStringLiteral("/Pelmont/Korvelo/history.sqlite");
    qint64 rowCount = 0;

    YearHistory()
    {
        // The parent folders must exist before BulkHistory opens the file.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        BulkHistory bulk(fileName, QStringLiteral("year"));
        // A fixed seed makes every process build the same records.
        QRandomGenerator random(11);
        QStringList lines;
        for (int k = 0; k < Keywords; ++k)
            lines.append(QStringLiteral("keyword %1").arg(k));
        // Runs start 52 weeks ago, so the last one, week 51, lands 7 days before now and the runs
        // span 357 days.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-7 * Weeks);
        int index = 0;
        for (int week = 0; week < Weeks; ++week) {
            const QDateTime started = start.addDays(7 * week);
            const QString time = started.toString(Qt::ISODateWithMs);
            const qint64 run = bulk.AddRun(time, lines, Fingerprint);
            for (int k = 0; k < Keywords; ++k) {
                QStringList ids;
                // The same videos, in an order that shifts from week to week.
                for (int i = 0; i < RowsPerKeyword; ++i)
                    ids.append(QStringLiteral("v%1").arg(k * 30 + (i + week) % 25, 10, 10,
                                                         QLatin1Char('0')));
                bulk.AddSearch(run, k, k * RowsPerKeyword, time, SearchBody(ids));
                bulk.AddRequest(run, time, "search", lines[k], Fingerprint);
                for (int i = 0; i < RowsPerKeyword; ++i) {
                    // index runs over all 52,000 rows, so each record has its own contents. Its
                    // id, keyword and rank are then overwritten to match the search.
                    auto record = RealisticRecord(random, index++, DescriptionLength);
                    record->id = ids[i];
                    record->keyword = lines[k];
                    // Rank is 1-based across the whole run: keyword 2, row 0 is rank 41.
                    record->rank = k * RowsPerKeyword + i + 1;
                    bulk.AddRequest(run, time, "details", ids[i], Fingerprint);
                    bulk.AddRow(run, k * RowsPerKeyword + i, time, *record);
                    ++rowCount;
                }
            }
        }
        bulk.Finish();
    }

    // Adds the main file to its -wal and -shm files; QFileInfo::size gives 0 for a file that does
    // not exist.
    qint64 Bytes() const
    {
        qint64 bytes = 0;
        for (const char* suffix : {"", "-wal", "-shm"})
            bytes += QFileInfo(fileName + QLatin1String(suffix)).size();
        return bytes;
    }
};

YearHistory& History()
{
    // Built once on first use and shared by every benchmark in the process.
    static YearHistory history;
    return history;
}

void BM_YearOfWeeklyRunsOnDisk(benchmark::State& state)
{
    YearHistory& history = History();
    for (auto _ : state)
        benchmark::DoNotOptimize(history.Bytes());
    state.counters["bytes"] = double(history.Bytes());
    state.counters["MB"] = double(history.Bytes()) / 1e6;
    state.counters["runs"] = Weeks;
    state.counters["rows"] = double(history.rowCount);
}
BENCHMARK(BM_YearOfWeeklyRunsOnDisk)->Iterations(1);

void BM_TrendReadingAndChart(benchmark::State& state)
{
    HistoryStore store(History().fileName, 0);
    size_t points = 0;
    for (auto _ : state) {
        const std::optional<KeywordTrend> trend =
            LoadKeywordTrend(store, Followed, {ChannelOf(3), ChannelOf(11)});
        // A missing trend leaves points short of Weeks, so the check below skips the run.
        if (!trend)
            break;
        points = trend->points.size();
        benchmark::DoNotOptimize(LayoutTrendChart(*trend, DefaultTrendChartSize));
    }
    state.counters["runs"] = double(points);
    // One point per weekly run is expected, which is 52.
    if (points != Weeks)
        state.SkipWithError("the trend does not cover every week");
}
BENCHMARK(BM_TrendReadingAndChart)->Unit(benchmark::kMillisecond);

// User and system time of the ended child processes so far; 0 where it cannot be told.
double ChildrenCpuSeconds()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    // RUSAGE_CHILDREN counts only children that have ended and been waited for.
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    // Seconds and microseconds are summed separately, so a microsecond sum over a million still
    // converts correctly.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    return 0;
#endif
}

// The command as a user starts it, with the retention a year of runs needs.
void BM_HistoryTrendCommand(benchmark::State& state)
{
    YearHistory& history = History();
    QTemporaryDir config;
    QSettings settings(config.filePath(QStringLiteral("Pelmont/Korvelo.conf")),
                       QSettings::IniFormat);
    // 400 days covers the 357-day span of the runs, so no week falls outside retention.
    settings.setValue(QStringLiteral("History/RetentionDays"), 400);
    settings.sync();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child reads the year's history and the retention setting from the temporary folders
    // instead of the user's own.
    environment.insert("XDG_DATA_HOME", history.dataFolder);
    environment.insert("XDG_CONFIG_HOME", config.path());
    const QString output = history.dir.filePath(QStringLiteral("trend.html"));
    // The processor time the commands took, apart from the wall time a busy machine stretches.
    const double cpuBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        bool succeeded = false;
        const double seconds = RunTimedProcess(QStringLiteral(KORVELO_CLI_PROGRAM),
                                               {QStringLiteral("history"), QStringLiteral("trend"),
                                                Followed, QStringLiteral("--channel"), ChannelOf(3),
                                                QStringLiteral("-o"), output},
                                               environment, history.dir.path(), succeeded);
        if (!succeeded) {
            state.SkipWithError("history trend failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = double(history.rowCount);
    // Guards the per-command division when the first command failed before any iteration counted.
    if (state.iterations() > 0)
        state.counters["cpu_ms"] =
            (ChildrenCpuSeconds() - cpuBefore) * 1000.0 / double(state.iterations());
}
BENCHMARK(BM_HistoryTrendCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // These names decide where the settings file and history file are looked for, matching the
    // paths built at 718 and 821.
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    return RunBenchmarks(argc, argv);
}
