#pragma once

#include "core/VideoRecord.h"
#include "core/search/ChannelSizes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class ResultsModel;

// The figures of one keyword, from the results table's rows of that keyword. The values are
// unrounded: the score takes them as they are, the table shows them rounded (Rounded*).
struct KeywordSummary
{
    QString keyword;
    // The table index of the keyword's first row.
    int firstRow = 0;
    int videos = 0;
    // The first row's Results cell read as a number (unreadable or below 0: 0).
    qint64 results = 0;
    // Median of the Views cells (unreadable or below 0: 0).
    double medianViews = 0.0;
    // Median over the rows whose upload day is known of views / age in days; empty when no
    // row's is.
    std::optional<double> medianViewsPerDay;
    // Median of those ages.
    std::optional<double> medianAgeDays;
    // The rows whose upload day is not known (their Uploaded text does not read): left out of
    // those two.
    int undatedVideos = 0;
    // Share of rows whose In Title (In Description) cell is "Y", in percent.
    double inTitlePercent = 0.0;
    double inDescriptionPercent = 0.0;
    // Median over the rows with views above 0 of (likes + comments) per 1,000 views; empty when
    // no row has views.
    std::optional<double> engagement;
    // Median subscriber count of the channels of the keyword's videos, one value per video (a
    // channel with three of them counts three times), over the videos whose channel's count is
    // known and not hidden; empty when there is none.
    std::optional<double> medianSubscribers;
    // Share of those same videos whose channel has fewer than SmallChannelSubscribers, in
    // percent; empty when medianSubscribers is.
    std::optional<double> smallChannelsPercent;
    // Share of the videos of known length (above 0 seconds: the API gives 0 for a live or
    // upcoming broadcast) that last ShortVideoSeconds or less, in percent; empty when no video's
    // length is known.
    std::optional<double> shortVideosPercent;

    // D = min(1, log10(1 + median views per day) / 4); empty when views per day is empty.
    std::optional<double> Demand() const;
    // CompetitionOf the In title share, Results and the median subscribers (when known).
    double Competition() const;
    // round(100 x D x (1 - 0.5 x C)), 0 to 100; empty when views per day is empty.
    std::optional<int> Score() const;
};

// A channel below this many subscribers is a small one.
constexpr int64_t SmallChannelSubscribers = 10000;
// A video of this many seconds or less is a short one.
constexpr int64_t ShortVideoSeconds = 180;

// The score's two terms, used by the summary and by the chart's ticks alike.
// Demand of a median views per day: min(1, log10(1 + views per day) / 4).
double DemandOf(double viewsPerDay);
// Competition of an In title share (percent), a Results count and, when known, the median
// subscribers:
//   without subscribers: 0.5 x In title / 100 + 0.5 x min(1, log10(1 + Results) / 7);
//   with them: (1/3) x In title / 100 + (1/3) x min(1, log10(1 + Results) / 7)
//              + (1/3) x min(1, log10(1 + median subscribers) / 7).
double CompetitionOf(double inTitlePercent, qint64 results,
                     std::optional<double> medianSubscribers = std::nullopt);

// The summary's columns, in table order.
enum SummaryColumn : int
{
    SummaryKeyword = 0,
    SummaryVideos,
    SummaryResults,
    SummaryMedianViews,
    SummaryMedianViewsPerDay,
    SummaryMedianAge,
    SummaryInTitle,
    SummaryInDescription,
    SummaryEngagement,
    SummaryScore,
    SummaryMedianSubscribers,
    SummarySmallChannels,
    SummaryShortVideos,
};
constexpr int SummaryColumnCount = 13;

// "Keyword", "Videos", "Results", "Median views", "Median views per day", "Median age (days)",
// "In title", "In description", "Engagement", "Score", "Median subscribers", "Small channels",
// "Short videos".
const std::array<QString, SummaryColumnCount>& SummaryColumnCaptions();

// The score's formula in plain words, one line each for D, C, C when the median subscribers
// are known, and the score (the README's and the Score header's tooltip text).
QString ScoreFormulaText();

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3).
qint64 RoundHalfAway(double value);

// The number a column shows for a keyword: the value rounded to a whole number, empty where the
// cell is empty. Empty for the Keyword column.
std::optional<qint64> SummaryNumber(const KeywordSummary& summary, int column);

// The cell texts of a keyword's row: the keyword, then the numbers in plain decimal digits (no
// grouping), an empty text where the value is empty.
QStringList SummaryCells(const KeywordSummary& summary);

// One summary per keyword, in the order of each keyword's first row in the table. Keywords are
// told apart by their cell text exactly. Views, Likes, Comments and Results cells are read as the
// number sort reads them (IsValidInt64; unreadable or below 0 count as 0). A row's upload day is
// the local date of the publication moment its extras carry; for rows without one, its Uploaded
// cell read as UploadDateReading reads the Uploaded cells of all such rows of the table. A row's
// age is the whole days from its upload day to asOf, at least 1 (no row has an age when asOf is
// not a valid date). The channel figures come from each row's extras: its channel id looked up in
// the model's KnownChannelSizes, and its duration; rows without them leave those figures empty.
std::vector<KeywordSummary> SummarizeKeywords(const ResultsModel& model, const QDate& asOf);

// The same for rows given by their cell texts (caption first), in table order, without extras:
// the channel figures are empty.
std::vector<KeywordSummary> SummarizeKeywords(const std::vector<RowCells>& rows, const QDate& asOf);

// The same with the extras
// of each (one for each row) and the channels' sizes.
std::vector<KeywordSummary> SummarizeKeywords(const std::vector<RowCells>& rows,
                                              const std::vector<RowExtras>& extras,
                                              const ChannelSizes& sizes, const QDate& asOf);

// The sum of the summaries' undated videos.
int UndatedVideoCount(const std::vector<KeywordSummary>& summaries);

// What the summary says of videos left out for their upload date: "1 video is left out of the
// views per day: its upload date does not read." / "%1 videos are left out of the views per day:
// their upload dates do not read."; empty for none.
QString UndatedVideosNote(int count);
