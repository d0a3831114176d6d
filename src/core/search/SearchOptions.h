#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// How a run asks for each keyword's video details.
enum class DetailsRequests
{
    PerVideo,   // one details request per video
    PerKeyword, // one details request with all of the keyword's video ids
};

// The videos' length the search asks for (videoDuration): under 4 minutes, 4 to 20, over 20.
enum class VideoLength
{
    Any,
    Short,
    Medium,
    Long,
};

// The order the search asks for (order): the API's own when relevance.
enum class ResultOrder
{
    Relevance,
    Date,
    Views,
    Rating,
};

// Results a keyword gives at the defaults, and at most.
constexpr int DefaultResultsPerKeyword = 20;
constexpr int MaxResultsPerKeyword = 500;
// Results one search page gives at most.
constexpr int MaxResultsPerPage = 50;

// The options of a search run. At their defaults the run sends exactly the plain requests.
struct SearchOptions
{
    QString region;   // ISO 3166-1 two-letter code, upper-case; empty: any
    QString language; // ISO 639-1 code or a language tag such as zh-Hans; empty: any
    DetailsRequests details = DetailsRequests::PerVideo;
    bool channelSizes = false;              // one channels request per keyword after its details
    int results = DefaultResultsPerKeyword; // per keyword, 1 to 500, over pages of up to 50
    // Empty: any time. A date "2024-01-31" (its UTC midnight), a number of days "30d" (the run's
    // start less that many days, fixed when the run starts) or an instant "2024-01-31T08:15:00Z"
    // (a run's days fixed at its start).
    QString uploadedAfter = {};
    QString uploadedBefore = {}; // empty or a date "2024-01-31" (its UTC midnight)
    VideoLength length = VideoLength::Any;
    ResultOrder order = ResultOrder::Relevance;

    bool IsDefault() const { return *this == SearchOptions{}; }
    bool operator==(const SearchOptions& other) const = default;
};

// A region code as the search sends it: two letters that ISO 3166-1 assigns to a country or
// territory, in either case, given back upper-case ("fr" gives "FR"); reserved and unassigned
// codes (EU, QO, XK) are none. An empty text is any region.
// Nothing for anything else, with problem set to
// "'TEXT' is not a region code: give the two letters of a country, such as FR or US".
std::optional<QString> ReadRegionCode(const QString& text, QString& problem);

// A language code as the search sends it: two letters of ISO 639-1, or a language tag that
// begins with them and goes on with subtags of 2 to 8 letters or digits after a "-", such as
// zh-Hans or pt-BR. Given back in the usual letter case (language lower, script title, region
// upper: "ZH-hans" gives "zh-Hans"). An empty text is any language. Nothing for anything else,
// with problem set to "'TEXT' is not a language code: give the two letters of a language, such
// as fr or de, or a language tag such as zh-Hans".
std::optional<QString> ReadLanguageCode(const QString& text, QString& problem);

// A number of results per keyword: a whole number from 1 to 500. Nothing for anything else, with
// problem set to "'TEXT' is not a number of results: give a whole number from 1 to 500".
std::optional<int> ReadResultsCount(const QString& text, QString& problem);

// An uploaded-after value as a user gives it: a date "2024-01-31" or a number of days "30d" (1
// to 36500). Given back as written (days with a lower-case d); an empty text is any time.
// Nothing for anything else, with problem set to "'TEXT' is not a date or a number of days:
// give a date such as 2024-01-31, or days such as 30d".
std::optional<QString> ReadUploadedAfter(const QString& text, QString& problem);
// An uploaded-before value: a date "2024-01-31"; an empty text is any time. Nothing for anything
// else, with problem set to "'TEXT' is not a date: give a date such as 2024-01-31".
std::optional<QString> ReadUploadedBefore(const QString& text, QString& problem);

// The options with a number of days after fixed to the instant it stands for at startUtc: that
// time to the second less the days, "2024-01-01T08:15:00Z". Other options stay as they are.
SearchOptions FixedAtStart(const SearchOptions& options, const QDateTime& startUtc);
// The instant an uploaded-after or -before value stands for (days counted from nowUtc); invalid
// for an empty or malformed one.
QDateTime UploadedInstant(const QString& value, const QDateTime& nowUtc);
// The value as the search sends it, RFC 3339 in UTC: "2024-01-31T00:00:00Z"; empty when unset.
QString PublishedText(const QString& value, const QDateTime& nowUtc);

// Empty when the options go together, else why not: "the uploaded-after date (2024-05-01) must
// come before the uploaded-before date (2024-01-01)", days counted from nowUtc.
QString OptionsConflict(const SearchOptions& options, const QDateTime& nowUtc);

// "any", "short", "medium" or "long"; and back. The API's videoDuration value of a length.
QString VideoLengthName(VideoLength length);
std::optional<VideoLength> VideoLengthOfName(const QString& name);
// Nothing for anything else, with problem set to
// "'TEXT' is not a length: give any, short, medium or long".
std::optional<VideoLength> ReadVideoLength(const QString& text, QString& problem);

// "relevance", "date", "views" or "rating"; and back. The API's value: relevance, date,
// viewCount, rating.
QString ResultOrderName(ResultOrder order);
QString ResultOrderApiValue(ResultOrder order);
std::optional<ResultOrder> ResultOrderOfName(const QString& name);
// Nothing for anything else, with problem set to
// "'TEXT' is not an order: give relevance, date, views or rating".
std::optional<ResultOrder> ReadResultOrder(const QString& text, QString& problem);

// The upload times in words, as SearchOptionsText gives them ("uploaded after 2024-01-01, uploaded
// before 2024-06-01"); empty when neither is set.
QString UploadedText(const SearchOptions& options);

// The most search pages one keyword may need with these options: 1 for up to 50 results.
int PagesPerKeyword(const SearchOptions& options);

// "per-video" or "per-keyword", as the command line and the settings write them; and back.
QString DetailsRequestsName(DetailsRequests details);
std::optional<DetailsRequests> DetailsRequestsOfName(const QString& name);

// The options in force, in words, for the status bar and the history list; empty at the
// defaults. The parts that are set, joined with ", ": "region FR", "language fr", "details per
// keyword", "channel sizes", "100 results", "uploaded after 2024-01-01" (or "uploaded in the
// last 30 days", or "uploaded after 2024-01-01 08:15:00 UTC" for a run's fixed days), "uploaded
// before 2024-06-01", "length short", "order by views".
QString SearchOptionsText(const SearchOptions& options);

// One entry of the region or language lists: the code sent and its English name.
struct CodeChoice
{
    QString code;
    QString name;
};

// Every country or territory with an assigned two-letter code, by name ("France", "FR").
QList<CodeChoice> RegionChoices();
// Every language with an ISO 639-1 code, and the two written forms of Chinese the API names
// (zh-Hans, zh-Hant), by name.
QList<CodeChoice> LanguageChoices();
