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

// The same with the run's region and language appended when set, each percent-encoded as the
// keyword is: "&regionCode=FR&relevanceLanguage=fr". At the defaults it is the address above.
QString BuildSearchAddress(const QString& keywordLine, const QString& apiKey,
                           const SearchOptions& options, const QString& apiBase = ApiBase());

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
