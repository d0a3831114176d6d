#pragma once

#include "core/search/SearchOptions.h"

// The window's search options, remembered in QSettings("Pelmont", "Korvelo"), group "Search":
//   Region        the region code, empty for any
//   Language      the language code or tag, empty for any
//   Details       "per-video" (the default) or "per-keyword"
//   ChannelSizes  true to ask for the channels' sizes (false by default)
//   Results       results per keyword, 1 to 500 (20 by default)
//   UploadedAfter a date "2024-01-31" or days "30d", empty for any time
//   UploadedBefore a date, empty for any time
//   Length        "any" (the default), "short", "medium" or "long"
//   Order         "relevance" (the default), "date", "views" or "rating"
// A value that does not read (a malformed code, an unknown word) gives its default.
SearchOptions LoadSearchOptions();
void SaveSearchOptions(const SearchOptions& options);
