#pragma once

#include "core/VideoRecord.h"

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
    // Median over the rows whose Uploaded cell reads as a date of views / age in days; empty
    // when no row's date reads.
    std::optional<double> medianViewsPerDay;
    // Median of those ages.
    std::optional<double> medianAgeDays;
    // Share of rows whose In Title (In Description) cell is "Y", in percent.
    double inTitlePercent = 0.0;
    double inDescriptionPercent = 0.0;
    // Median over the rows with views above 0 of (likes + comments) per 1,000 views; empty when
    // no row has views.
    std::optional<double> engagement;

    // D = min(1, log10(1 + median views per day) / 4); empty when views per day is empty.
    std::optional<double> Demand() const;
    // C = 0.5 x In title / 100 + 0.5 x min(1, log10(1 + Results) / 7).
    double Competition() const;
    // round(100 x D x (1 - 0.5 x C)), 0 to 100; empty when views per day is empty.
    std::optional<int> Score() const;
};

// The score's two terms, used by the summary and by the chart's ticks alike.
// Demand of a median views per day: min(1, log10(1 + views per day) / 4).
double DemandOf(double viewsPerDay);
// Competition of an In title share (percent) and a Results count:
// 0.5 x In title / 100 + 0.5 x min(1, log10(1 + Results) / 7).
double CompetitionOf(double inTitlePercent, qint64 results);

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
};
constexpr int SummaryColumnCount = 10;

// "Keyword", "Videos", "Results", "Median views", "Median views per day", "Median age (days)",
// "In title", "In description", "Engagement", "Score".
const std::array<QString, SummaryColumnCount>& SummaryColumnCaptions();

// The score's formula in plain words, one line each for D, C and the score (the README's and
// the Score header's tooltip text).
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
// number sort reads them (IsValidInt64; unreadable or below 0 count as 0); Uploaded cells as the
// date sort reads them (the locale's short date); a row's age is the whole days from its upload
// day to asOf, at least 1 (no row has an age when asOf is not a valid date).
std::vector<KeywordSummary> SummarizeKeywords(const ResultsModel& model, const QDate& asOf);

// The same for rows given by their cell texts (caption first), in table order.
std::vector<KeywordSummary> SummarizeKeywords(const std::vector<RowCells>& rows, const QDate& asOf);
