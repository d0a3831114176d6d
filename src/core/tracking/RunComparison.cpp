/*
 * Compares two tracked runs of keyword searches and renders the result as table text. CompareRuns
 * decides which run is older by start time (then id), pairs each keyword present in both runs
 * through CompareKeyword, and records the keywords found in only one of them. CompareKeyword
 * matches videos by id and classes each as up, down, same, new or dropped. The caption, cell,
 * heading, note and tint functions only read the finished RunComparison, and each cell list
 * follows its caption array column for column.
 */
#include "core/tracking/RunComparison.h"

#include "core/summary/KeywordSummary.h"
#include "core/table/WatchPage.h"

#include <QHash>

namespace {

constexpr qint64 MillisecondsPerDay = 86400000;

// True when the two searched with the same depth and filters.
bool SameDepthAndFilters(const SearchOptions& a, const SearchOptions& b)
{
    // Region and language are left out here; OptionsDifferenceNote compares them separately.
    return a.results == b.results && a.uploadedAfter == b.uploadedAfter &&
           a.uploadedBefore == b.uploadedBefore && a.length == b.length && a.order == b.order;
}

// "region FR and any language"; with depth, "region FR, any language, 100 results, any upload
// time, length short and order by relevance".
QString OptionsText(const SearchOptions& options, bool withDepth)
{
    // Region and language are always present, so parts has at least two entries and takeLast below
    // never meets an empty list.
    QStringList parts{options.region.isEmpty() ? QStringLiteral("any region")
                                               : QStringLiteral("region %1").arg(options.region),
                      options.language.isEmpty()
                          ? QStringLiteral("any language")
                          : QStringLiteral("language %1").arg(options.language)};
    if (withDepth) {
        const QString uploaded = UploadedText(options);
        parts << QStringLiteral("%1 results").arg(options.results)
              << (uploaded.isEmpty() ? QStringLiteral("any upload time") : uploaded)
              << (options.length == VideoLength::Any
                      ? QStringLiteral("any length")
                      : QStringLiteral("length ") + VideoLengthName(options.length))
              << QStringLiteral("order by ") + ResultOrderName(options.order);
    }
    // The last part is joined with " and " and the rest with commas, as in the example above.
    const QString last = parts.takeLast();
    return parts.join(QLatin1String(", ")) + QStringLiteral(" and ") + last;
}

QString NumberText(const std::optional<double>& value)
{
    // Rates are shown rounded, halves away from zero.
    return value ? QString::number(RoundHalfAway(*value)) : QString();
}

QString NumberText(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QString();
}

QString NumberText(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QString();
}

VideoComparison VideoOf(const QString& keyword, const TrackedVideo& video,
                        const QStringList& yourChannels)
{
    VideoComparison compared;
    compared.keyword = keyword;
    compared.videoId = video.videoId;
    compared.title = video.title;
    compared.channelId = video.channelId;
    compared.channelTitle = video.channelTitle;
    // An empty channel id never counts as yours, even if the list holds an empty entry.
    compared.yours = !video.channelId.isEmpty() && yourChannels.contains(video.channelId);
    return compared;
}

KeywordComparison CompareKeyword(const TrackedKeyword& then, const TrackedKeyword& now,
                                 const QStringList& yourChannels)
{
    KeywordComparison keyword;
    keyword.keyword = now.keyword;
    keyword.medianViewsPerDayThen = then.medianViewsPerDay;
    keyword.medianViewsPerDayNow = now.medianViewsPerDay;
    keyword.scoreThen = then.score;
    keyword.scoreNow = now.score;
    keyword.yourBestThen = then.BestPosition(yourChannels);
    keyword.yourBestNow = now.BestPosition(yourChannels);

    // Earlier videos are indexed by id; a duplicate id keeps the last one inserted.
    QHash<QString, const TrackedVideo*> thenById;
    for (const TrackedVideo& video : then.videos)
        thenById.insert(video.videoId, &video);
    // The current ids are kept so the second pass can find the dropped videos.
    QHash<QString, bool> nowIds;
    for (const TrackedVideo& video : now.videos) {
        nowIds.insert(video.videoId, true);
        VideoComparison compared = VideoOf(now.keyword, video, yourChannels);
        compared.positionNow = video.position;
        compared.viewsNow = video.views;
        // value() gives null for an id the earlier run lacks, which sends the video to the New
        // branch.
        if (const TrackedVideo* before = thenById.value(video.videoId)) {
            compared.positionThen = before->position;
            compared.viewsThen = before->views;
            // Smaller positions are nearer the top: going from 5 to 3 gives moved = 2, which is
            // Up.
            const int moved = before->position - video.position;
            compared.change = moved > 0   ? PositionChange::Up
                              : moved < 0 ? PositionChange::Down
                                          : PositionChange::Same;
            // A gain over minutes, divided by a fraction of a day, gives absurd rates.
            const qint64 elapsed = before->fetchedUtc.msecsTo(video.fetchedUtc);
            // A rate is given only with at least a full day between fetches: 1,000 to 4,000 views
            // over 36 hours (1.5 days) gives 2,000 per day.
            if (before->fetchedUtc.isValid() && video.fetchedUtc.isValid() &&
                elapsed >= MillisecondsPerDay)
                compared.viewsPerDay = double(video.views - before->views) /
                                       (double(elapsed) / double(MillisecondsPerDay));
        } else {
            compared.change = PositionChange::New;
        }
        keyword.videos.push_back(std::move(compared));
    }
    // Dropped videos follow the current ones and carry only their earlier position and views.
    for (const TrackedVideo& video : then.videos) {
        if (nowIds.contains(video.videoId))
            continue;
        VideoComparison compared = VideoOf(now.keyword, video, yourChannels);
        compared.change = PositionChange::Dropped;
        compared.positionThen = video.position;
        compared.viewsThen = video.views;
        keyword.videos.push_back(std::move(compared));
    }
    return keyword;
}

} // namespace

QString PositionChangeName(PositionChange change)
{
    switch (change) {
    case PositionChange::Up:
        return QStringLiteral("up");
    case PositionChange::Down:
        return QStringLiteral("down");
    case PositionChange::Same:
        return QStringLiteral("same");
    case PositionChange::New:
        return QStringLiteral("new");
    case PositionChange::Dropped:
        return QStringLiteral("dropped");
    }
    return {};
}

std::optional<int> VideoComparison::Moved() const
{
    // Empty for new and dropped videos; a positive value means the video moved up.
    if (!positionThen || !positionNow)
        return std::nullopt;
    return *positionThen - *positionNow;
}

QString OptionsDifferenceNote(qint64 olderId, const SearchOptions& older, qint64 newerId,
                              const SearchOptions& newer)
{
    const bool sameDepth = SameDepthAndFilters(older, newer);
    // An empty note tells Notes to leave it out.
    if (older.region == newer.region && older.language == newer.language && sameDepth)
        return {};
    // Depth and filters are spelled out only when they differ; otherwise only region and language
    // are shown.
    return QStringLiteral("The runs were searched with different options: run %1 with %2, run %3 "
                          "with %4.")
        .arg(QString::number(olderId), OptionsText(older, !sameDepth), QString::number(newerId),
             OptionsText(newer, !sameDepth));
}

QStringList RunComparison::Notes() const
{
    QStringList notes;
    const QString options = OptionsDifferenceNote(olderId, olderOptions, newerId, newerOptions);
    if (!options.isEmpty())
        notes.append(options);
    if (!onlyOlder.isEmpty())
        notes.append(QStringLiteral("Searched in run %1 only: %2.")
                         .arg(QString::number(olderId), onlyOlder.join(QStringLiteral(", "))));
    if (!onlyNewer.isEmpty())
        notes.append(QStringLiteral("Searched in run %1 only: %2.")
                         .arg(QString::number(newerId), onlyNewer.join(QStringLiteral(", "))));
    return notes;
}

RunComparison CompareRuns(const TrackedRun& first, const TrackedRun& second,
                          const QStringList& yourChannels)
{
    // Runs that started at the same moment are ordered by id, and with equal ids the first run
    // counts as the older.
    const bool firstIsOlder =
        first.run.startedUtc < second.run.startedUtc ||
        (first.run.startedUtc == second.run.startedUtc && first.run.id <= second.run.id);
    const TrackedRun& older = firstIsOlder ? first : second;
    const TrackedRun& newer = firstIsOlder ? second : first;

    RunComparison comparison;
    comparison.olderId = older.run.id;
    comparison.newerId = newer.run.id;
    comparison.olderStartedUtc = older.run.startedUtc;
    comparison.newerStartedUtc = newer.run.startedUtc;
    comparison.olderOptions = older.run.options;
    comparison.newerOptions = newer.run.options;
    comparison.yourChannels = yourChannels;
    // Keyword rows follow the newer run's keyword order.
    for (const TrackedKeyword& now : newer.keywords) {
        if (const TrackedKeyword* then = older.Find(now.keyword))
            comparison.keywords.push_back(CompareKeyword(*then, now, yourChannels));
        else
            comparison.onlyNewer.append(now.keyword);
    }
    for (const TrackedKeyword& then : older.keywords) {
        if (!newer.Find(then.keyword))
            comparison.onlyOlder.append(then.keyword);
    }
    return comparison;
}

const std::array<QString, ComparisonKeywordColumnCount>& ComparisonKeywordCaptions()
{
    // The captions are built once and shared by every caller.
    static const std::array<QString, ComparisonKeywordColumnCount> captions{
        QStringLiteral("Keyword"),
        QStringLiteral("Median views per day then"),
        QStringLiteral("Median views per day now"),
        QStringLiteral("Score then"),
        QStringLiteral("Score now"),
        QStringLiteral("Your best position then"),
        QStringLiteral("Your best position now"),
    };
    return captions;
}

QStringList ComparisonKeywordCells(const KeywordComparison& keyword)
{
    return {keyword.keyword,
            NumberText(keyword.medianViewsPerDayThen),
            NumberText(keyword.medianViewsPerDayNow),
            NumberText(keyword.scoreThen),
            NumberText(keyword.scoreNow),
            NumberText(keyword.yourBestThen),
            NumberText(keyword.yourBestNow)};
}

const std::array<QString, ComparisonVideoColumnCount>& ComparisonVideoCaptions()
{
    static const std::array<QString, ComparisonVideoColumnCount> captions{
        QStringLiteral("Keyword"),       QStringLiteral("Change"),
        QStringLiteral("Position then"), QStringLiteral("Position now"),
        QStringLiteral("Moved"),         QStringLiteral("Title"),
        QStringLiteral("Channel"),       QStringLiteral("Channel ID"),
        QStringLiteral("Views then"),    QStringLiteral("Views now"),
        QStringLiteral("Views per day"), QStringLiteral("Yours"),
        QStringLiteral("Link"),
    };
    return captions;
}

QStringList ComparisonVideoCells(const VideoComparison& video)
{
    const std::optional<int> moved = video.Moved();
    QString movedText;
    if (moved)
        movedText = *moved > 0 ? QStringLiteral("+%1").arg(*moved) : QString::number(*moved);
    return {video.keyword,
            PositionChangeName(video.change),
            video.positionThen ? QString::number(*video.positionThen) : QStringLiteral("new"),
            video.positionNow ? QString::number(*video.positionNow) : QStringLiteral("dropped"),
            movedText,
            video.title,
            video.channelTitle,
            video.channelId,
            NumberText(video.viewsThen),
            NumberText(video.viewsNow),
            NumberText(video.viewsPerDay),
            video.yours ? QStringLiteral("Y") : QString(),
            WatchPageAddress(video.videoId)};
}

QString ComparisonHeading(const RunComparison& comparison)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    return QStringLiteral("Run %1 of %2 compared with run %3 of %4.")
        .arg(QString::number(comparison.olderId),
             comparison.olderStartedUtc.toLocalTime().toString(format),
             QString::number(comparison.newerId),
             comparison.newerStartedUtc.toLocalTime().toString(format));
}

std::optional<ChartRgb> ComparisonRowTint(const VideoComparison& video)
{
    // Your own videos take their tint before any change is considered.
    if (video.yours)
        return ChartRgb{255, 241, 201};
    switch (video.change) {
    case PositionChange::Up:
        return ChartRgb{227, 244, 227};
    case PositionChange::Down:
        return ChartRgb{251, 227, 227};
    case PositionChange::New:
        return ChartRgb{227, 236, 251};
    case PositionChange::Dropped:
        return ChartRgb{236, 236, 236};
    // Unchanged videos get no tint.
    case PositionChange::Same:
        break;
    }
    return std::nullopt;
}
