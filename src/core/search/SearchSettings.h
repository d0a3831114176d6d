#pragma once

#include "core/search/SearchOptions.h"

// The window's search options, remembered in QSettings("Pelmont", "Korvelo"), group "Search":
//   Region        the region code, empty for any
//   Language      the language code or tag, empty for any
//   Details       "per-video" (the default) or "per-keyword"
//   ChannelSizes  true to ask for the channels' sizes (false by default)
// A value that does not read (a malformed code, an unknown word) gives its default.
SearchOptions LoadSearchOptions();
void SaveSearchOptions(const SearchOptions& options);
