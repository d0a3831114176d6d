#pragma once

#include "core/search/SearchOptions.h"

#include <QString>
#include <QStringList>

// The API endpoint's scheme and host, no trailing slash.
QString ApiBase();

// Percent-encodes a text: A-Z a-z 0-9 - . _ stay; a blank becomes "+" when plusForSpace is set,
// else "%20"; everything else becomes the "%XX" bytes of its UTF-8 form. A lone surrogate is
// encoded as U+FFFD.
QString EncodeQueryText(const QString& text, bool plusForSpace);

// The search address for one keyword line (untrimmed) and the API key.
QString BuildSearchAddress(const QString& keywordLine, const QString& apiKey,
                           const QString& apiBase = ApiBase());

// The same with the run's options: maxResults the results per keyword up to 50 (a page's
// most), then each key that is set, percent-encoded as the keyword is, in this order:
// "&regionCode=FR&relevanceLanguage=fr&publishedAfter=2024-01-01T00:00:00Z&publishedBefore=...
// &videoDuration=short&order=viewCount". A number of days after counts from now (a run fixes it
// at its start). At the defaults it is the address above.
QString BuildSearchAddress(const QString& keywordLine, const QString& apiKey,
                           const SearchOptions& options, const QString& apiBase = ApiBase());

// A further page of a keyword's search: the address above with maxResults set to the given
// count and "&pageToken=TOKEN" (the token percent-encoded as the keyword is) as its last key.
QString BuildSearchPageAddress(const QString& keywordLine, const QString& apiKey,
                               const SearchOptions& options, int maxResults,
                               const QString& pageToken, const QString& apiBase = ApiBase());

// The details address for one video id and the API key. Ids, here and below, are
// percent-encoded as the keyword is ("a b&c" gives "a%20b%26c"); the key goes in as it is.
QString BuildDetailsAddress(const QString& videoId, const QString& apiKey,
                            const QString& apiBase = ApiBase());

// One details address for several videos: their ids joined with commas, in the order given, the
// same parts as for one video.
QString BuildBatchDetailsAddress(const QStringList& videoIds, const QString& apiKey,
                                 const QString& apiBase = ApiBase());

// The channels address for the subscriber counts of these channels: ids joined with commas,
// parts snippet and statistics.
QString BuildChannelsAddress(const QStringList& channelIds, const QString& apiKey,
                             const QString& apiBase = ApiBase());
