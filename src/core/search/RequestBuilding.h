#pragma once

#include <QString>

// The API endpoint's scheme and host, no trailing slash.
QString ApiBase();

// Percent-encodes a text: A-Z a-z 0-9 - . _ stay; a blank becomes "+" when plusForSpace is set,
// else "%20"; everything else becomes the "%XX" bytes of its UTF-8 form. A lone surrogate is
// encoded as U+FFFD.
QString EncodeQueryText(const QString& text, bool plusForSpace);

// The search address for one keyword line (untrimmed) and the API key.
QString BuildSearchAddress(const QString& keywordLine, const QString& apiKey,
                           const QString& apiBase = ApiBase());

// The details address for one video id and the API key.
QString BuildDetailsAddress(const QString& videoId, const QString& apiKey,
                            const QString& apiBase = ApiBase());
