#pragma once

#include <QString>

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
