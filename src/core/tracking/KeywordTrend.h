#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class HistoryStore;
struct TrackedRun;

// One keyword followed over every kept run that searched it.

struct TrendPoint
{
    qint64 runId = 0;
    QDateTime startedUtc;
    qint64 results = 0;
    std::optional<double> medianViewsPerDay;
    std::optional<int> score;
    // The best place of each channel followed, in the order of KeywordTrend::channels; empty
    // where it is not among the keyword's results the run took.
    std::vector<std::optional<int>> bestPositions;
};

struct KeywordTrend
{
    QString keyword;
    QStringList channels; // the ids followed
    // A name for each channel: its title as the newest run holding it gives it, else its id.
    QStringList channelNames;
    // Oldest first.
    std::vector<TrendPoint> points;
};

// The trend of the keyword over the runs given (in any order; runs that did not search it are
// left out).
KeywordTrend TrendOfKeyword(const std::vector<TrackedRun>& runs, const QString& keyword,
                            const QStringList& channels);

// The trend of the keyword (its exact text, as the summary tells keywords apart) over every run
// of the history that kept its search. Nothing when the history fails.
std::optional<KeywordTrend> LoadKeywordTrend(HistoryStore& store, const QString& keyword,
                                             const QStringList& channels);

// The trend table's fixed columns; one column per channel follows them.
enum TrendColumn : int
{
    TrendRun = 0,
    TrendDate,
    TrendResults,
    TrendViewsPerDay,
    TrendScore,
};
constexpr int TrendFixedColumnCount = 5;
// "Run", "Date", "Results", "Median views per day", "Score", then "Position: NAME" per channel.
QStringList TrendCaptions(const KeywordTrend& trend);
// The run id, its start as "yyyy-MM-dd HH:mm" (local time), the numbers rounded (halves away
// from zero), an empty text where a value is empty.
QStringList TrendCells(const TrendPoint& point);
