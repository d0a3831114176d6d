#pragma once

#include "core/search/SearchOptions.h"
#include "core/summary/SummaryChart.h"
#include "core/tracking/TrackedRun.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Two kept runs read against each other, keyword by keyword: where each video stood then and
// stands now, and what became of the keyword's figures.

enum class PositionChange
{
    Up,
    Down,
    Same,
    New,     // not among the keyword's videos then
    Dropped, // among them then, gone now
};

// "up", "down", "same", "new", "dropped".
QString PositionChangeName(PositionChange change);

struct VideoComparison
{
    QString keyword;
    PositionChange change = PositionChange::Same;
    std::optional<int> positionThen; // empty for a new video
    std::optional<int> positionNow;  // empty for a dropped one
    QString videoId;
    QString title;
    QString channelId;
    QString channelTitle;
    std::optional<qint64> viewsThen;
    std::optional<qint64> viewsNow;
    // (views now - views then) / days between the two rows' arrival; empty unless in both runs
    // and fetched at least a day apart.
    std::optional<double> viewsPerDay;
    bool yours = false;

    // Places climbed: then - now (up is positive); empty unless in both runs.
    std::optional<int> Moved() const;
};

struct KeywordComparison
{
    QString keyword;
    std::optional<double> medianViewsPerDayThen;
    std::optional<double> medianViewsPerDayNow;
    std::optional<int> scoreThen;
    std::optional<int> scoreNow;
    std::optional<int> yourBestThen;
    std::optional<int> yourBestNow;
    // The newer run's videos in their order, then the dropped ones by their last place.
    std::vector<VideoComparison> videos;
};

struct RunComparison
{
    qint64 olderId = 0;
    qint64 newerId = 0;
    QDateTime olderStartedUtc;
    QDateTime newerStartedUtc;
    SearchOptions olderOptions;
    SearchOptions newerOptions;
    QStringList yourChannels;
    // The keywords searched in both runs, in the newer run's order.
    std::vector<KeywordComparison> keywords;
    QStringList onlyOlder; // searched in the older run only, in its order
    QStringList onlyNewer;

    // What the reader must know before the table, one sentence each: different search options,
    // keywords in one run only. Empty when there is nothing to say.
    QStringList Notes() const;
};

// The sentence that says two runs were searched with different region or language, e.g.
// "The runs were searched with different options: run 3 with region US and any language, run 5
// with any region and language de."; empty when both are the same. When their depth or filters
// differ too, each run's are named after its language: "run 3 with any region, any language,
// 20 results, any upload time, any length and order by relevance, run 5 with ..., 100 results,
// ...".
QString OptionsDifferenceNote(qint64 olderId, const SearchOptions& older, qint64 newerId,
                              const SearchOptions& newer);

// Compares the runs; whichever order they are given in, the one started first is "then".
// Videos of the channels given are marked as yours.
RunComparison CompareRuns(const TrackedRun& first, const TrackedRun& second,
                          const QStringList& yourChannels);

// The columns of a comparison's keyword table and video table, as the window, CSV and HTML
// show them.
enum ComparisonKeywordColumn : int
{
    CompareKeywordName = 0,
    CompareViewsPerDayThen,
    CompareViewsPerDayNow,
    CompareScoreThen,
    CompareScoreNow,
    CompareYourBestThen,
    CompareYourBestNow,
};
constexpr int ComparisonKeywordColumnCount = 7;
const std::array<QString, ComparisonKeywordColumnCount>& ComparisonKeywordCaptions();
// The cell texts of a keyword's row: numbers rounded (halves away from zero), no grouping; an
// empty text where the value is empty.
QStringList ComparisonKeywordCells(const KeywordComparison& keyword);

enum ComparisonVideoColumn : int
{
    CompareVideoKeyword = 0,
    CompareVideoChange,
    CompareVideoPositionThen,
    CompareVideoPositionNow,
    CompareVideoMoved,
    CompareVideoTitle,
    CompareVideoChannel,
    CompareVideoChannelId,
    CompareVideoViewsThen,
    CompareVideoViewsNow,
    CompareVideoViewsPerDay,
    CompareVideoYours,
    CompareVideoLink,
};
constexpr int ComparisonVideoColumnCount = 13;
const std::array<QString, ComparisonVideoColumnCount>& ComparisonVideoCaptions();
// The cell texts of a video's row: Position then "new" for a new video, Position now "dropped"
// for a dropped one, Moved signed ("+3", "-2", "0"), Yours "Y" or empty, Link the watch page.
QStringList ComparisonVideoCells(const VideoComparison& video);

// "Run 3 of 2024-06-01 10:00 compared with run 5 of 2024-06-08 10:00." (start times, local).
QString ComparisonHeading(const RunComparison& comparison);

// The tint of a video's row in the window and the HTML: your channels' rows amber, else by the
// change (up green, down red, new blue, dropped grey); nothing for "same".
std::optional<ChartRgb> ComparisonRowTint(const VideoComparison& video);
