/*
 * Builds a keyword's trend across history runs. LoadKeywordTrend lists the runs from HistoryStore,
 * loads the tracked data of each run whose keywords include the keyword, and passes the results to
 * TrendOfKeyword. TrendOfKeyword orders the runs by start time, names the followed channels from
 * their newest titles, and makes one TrendPoint per run. TrendCaptions and TrendCells then turn
 * the trend into table text, with one position column per channel in the order the caller gave.
 */
#include "core/tracking/KeywordTrend.h"

#include "core/history/HistoryStore.h"
#include "core/summary/KeywordSummary.h"
#include "core/tracking/TrackedRun.h"

#include <algorithm>

KeywordTrend TrendOfKeyword(const std::vector<TrackedRun>& runs, const QString& keyword,
                            const QStringList& channels)
{
    KeywordTrend trend;
    trend.keyword = keyword;
    trend.channels = channels;
    // Names start as the ids and are replaced below wherever a title is found.
    trend.channelNames = channels;
    std::vector<const TrackedRun*> ordered;
    for (const TrackedRun& run : runs) {
        if (run.Find(keyword))
            ordered.push_back(&run);
    }
    // Runs that started at the same moment are ordered by id, so the order is fixed.
    std::sort(ordered.begin(), ordered.end(), [](const TrackedRun* a, const TrackedRun* b) {
        return a->run.startedUtc != b->run.startedUtc ? a->run.startedUtc < b->run.startedUtc
                                                      : a->run.id < b->run.id;
    });
    std::vector<bool> named(size_t(channels.size()), false);
    // Newest first, so that a channel takes the name it has now.
    for (auto run = ordered.rbegin(); run != ordered.rend(); ++run) {
        for (const TrackedVideo& video : (*run)->Find(keyword)->videos) {
            // A channel listed twice is found at its first slot only, so only that slot can take a
            // title.
            const qsizetype index = channels.indexOf(video.channelId);
            // In this newest-first walk, the first non-empty title wins, and the named flag stops
            // older runs from overwriting it.
            if (index >= 0 && !named[size_t(index)] && !video.channelTitle.isEmpty()) {
                trend.channelNames[index] = video.channelTitle;
                named[size_t(index)] = true;
            }
        }
    }
    for (const TrackedRun* run : ordered) {
        const TrackedKeyword& tracked = *run->Find(keyword);
        TrendPoint& point = trend.points.emplace_back();
        point.runId = run->run.id;
        point.startedUtc = run->run.startedUtc;
        point.results = tracked.results;
        point.medianViewsPerDay = tracked.medianViewsPerDay;
        point.score = tracked.score;
        for (const QString& channel : channels)
            point.bestPositions.push_back(tracked.BestPosition({channel}));
    }
    return trend;
}

std::optional<KeywordTrend> LoadKeywordTrend(HistoryStore& store, const QString& keyword,
                                             const QStringList& channels)
{
    const QList<RunSummary> runs = store.ListRuns();
    // The store is checked after listing, so a failed history yields nothing rather than an empty
    // trend.
    if (!store.IsOpen())
        return std::nullopt;
    std::vector<TrackedRun> tracked;
    for (const RunSummary& run : runs) {
        if (!run.Keywords().contains(keyword))
            continue;
        std::optional<TrackedRun> loaded = LoadTrackedRun(store, run, keyword);
        if (!loaded) {
            // A failed load with the store still open is taken as a run that has since gone, and
            // that run is skipped.
            if (!store.IsOpen())
                return std::nullopt;
            continue; // deleted in the meantime
        }
        tracked.push_back(std::move(*loaded));
    }
    return TrendOfKeyword(tracked, keyword, channels);
}

QStringList TrendCaptions(const KeywordTrend& trend)
{
    QStringList captions{QStringLiteral("Run"), QStringLiteral("Date"), QStringLiteral("Results"),
                         QStringLiteral("Median views per day"), QStringLiteral("Score")};
    for (const QString& name : trend.channelNames)
        captions.append(QStringLiteral("Position: %1").arg(name));
    return captions;
}

QStringList TrendCells(const TrendPoint& point)
{
    QStringList cells{
        QString::number(point.runId),
        point.startedUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
        QString::number(point.results),
        point.medianViewsPerDay ? QString::number(RoundHalfAway(*point.medianViewsPerDay))
                                : QString(),
        point.score ? QString::number(*point.score) : QString(),
    };
    for (const std::optional<int>& position : point.bestPositions)
        cells.append(position ? QString::number(*position) : QString());
    return cells;
}
