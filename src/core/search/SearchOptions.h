#pragma once

#include <QList>
#include <QString>

#include <optional>

// How a run asks for each keyword's video details.
enum class DetailsRequests
{
    PerVideo,   // one details request per video
    PerKeyword, // one details request with all of the keyword's video ids
};

// The options of a search run. At their defaults the run sends exactly the plain requests.
struct SearchOptions
{
    QString region;   // ISO 3166-1 two-letter code, upper-case; empty: any
    QString language; // ISO 639-1 code or a language tag such as zh-Hans; empty: any
    DetailsRequests details = DetailsRequests::PerVideo;
    bool channelSizes = false; // one channels request per keyword after its details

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

// "per-video" or "per-keyword", as the command line and the settings write them; and back.
QString DetailsRequestsName(DetailsRequests details);
std::optional<DetailsRequests> DetailsRequestsOfName(const QString& name);

// The options in force, in words, for the status bar and the history list; empty at the
// defaults. The parts that are set, joined with ", ": "region FR", "language fr", "details per
// keyword", "channel sizes".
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
