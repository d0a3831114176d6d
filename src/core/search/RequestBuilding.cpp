/*
 * Builds request addresses for the search, videos and channels endpoints by filling placeholders
 * in fixed path templates and appending optional query keys. Keywords, ids, option values and page
 * tokens go through EncodeQueryText, which percent-encodes their UTF-8 bytes; the API key goes in
 * as given. BuildSearchPageAddress starts from the basic BuildSearchAddress and swaps the
 * template's result count. It then appends region, language, time, duration, order and page-token
 * keys in a fixed order. The details and channels builders share IdsAddress.
 */
#include "core/search/RequestBuilding.h"

#include "core/VideoRecord.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString SearchAddressPath = QStringLiteral(
    "/youtube/v3/search?key={API_Key}&part=snippet&q={KEYWORD}&maxResults=20&type=video");
const QString DetailsAddressPath = QStringLiteral(
    "/youtube/v3/videos?id={ID}&key={API_Key}&part=snippet,contentDetails,statistics,status");
const QString ChannelsAddressPath =
    QStringLiteral("/youtube/v3/channels?id={ID}&key={API_Key}&part=snippet,statistics");

void AppendByte(QString& result, unsigned byte)
{
    // Hex digits are upper case, so the byte 0xE9 gives "%E9".
    static const char16_t hex[] = u"0123456789ABCDEF";
    result += u'%';
    result += QChar(hex[byte >> 4]);
    result += QChar(hex[byte & 0x0F]);
}

// Ids come from answers: each is encoded as a keyword is, so none can add a parameter; the
// commas between them stay plain.
QString EncodedIds(const QStringList& ids)
{
    QStringList encoded;
    encoded.reserve(ids.size());
    // With false, a blank becomes "%20" and a comma inside an id becomes "%2C", so only the
    // joining commas separate ids: "a" and "b c" give "a,b%20c".
    for (const QString& id : ids)
        encoded.append(EncodeQueryText(id, false));
    return encoded.join(QLatin1Char(','));
}

QString IdsAddress(const QString& path, const QStringList& ids, const QString& apiKey,
                   const QString& apiBase)
{
    QString address = apiBase + path;
    // The ids go in first, so a key holding "{ID}" stays as it is.
    address.replace(QStringLiteral("{ID}"), EncodedIds(ids), Qt::CaseSensitive);
    address.replace(QStringLiteral("{API_Key}"), apiKey, Qt::CaseSensitive);
    return address;
}

} // namespace

QString ApiBase()
{
    return QStringLiteral("https://www.googleapis.com");
}

QString EncodeQueryText(const QString& text, bool plusForSpace)
{
    QString result;
    result.reserve(text.size() * 3);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // Only these characters stay as they are; "~" and "*" are encoded, as "%7E" and "%2A".
        if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
            (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'.' || unit == u'_') {
            result += QChar(unit);
            continue;
        }
        if (unit == u' ') {
            result += plusForSpace ? QStringLiteral("+") : QStringLiteral("%20");
            continue;
        }
        char32_t code = unit;
        // A whole pair is joined into one code point: U+1F600 (D83D DE00) gives "%F0%9F%98%80".
        if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // A surrogate without its partner is no character: it stands for U+FFFD.
            code = 0xFFFD;
        }
        // The code point's range picks one to four UTF-8 bytes. For "é" (U+00E9), 0xE9 >> 6 is 3
        // and 0xE9 & 0x3F is 0x29, giving "%C3%A9".
        if (code < 0x80) {
            AppendByte(result, code);
        } else if (code < 0x800) {
            AppendByte(result, 0xC0 | (code >> 6));
            AppendByte(result, 0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            AppendByte(result, 0xE0 | (code >> 12));
            AppendByte(result, 0x80 | ((code >> 6) & 0x3F));
            AppendByte(result, 0x80 | (code & 0x3F));
        } else {
            AppendByte(result, 0xF0 | (code >> 18));
            AppendByte(result, 0x80 | ((code >> 12) & 0x3F));
            AppendByte(result, 0x80 | ((code >> 6) & 0x3F));
            AppendByte(result, 0x80 | (code & 0x3F));
        }
    }
    return result;
}

QString BuildSearchAddress(const QString& keywordLine, const QString& apiKey,
                           const QString& apiBase)
{
    // The raw line is never inserted: it goes through TrimControl, then AsciiLower, and is then
    // encoded with "%20" for blanks.
    const QString keyword = EncodeQueryText(AsciiLower(TrimControl(keywordLine)), false);
    QString address = apiBase + SearchAddressPath;
    // The keyword goes in first, so a key holding "{KEYWORD}" stays as it is.
    address.replace(QStringLiteral("{KEYWORD}"), keyword, Qt::CaseInsensitive);
    address.replace(QStringLiteral("{API_Key}"), apiKey, Qt::CaseSensitive);
    return address;
}

QString BuildDetailsAddress(const QString& videoId, const QString& apiKey, const QString& apiBase)
{
    return IdsAddress(DetailsAddressPath, {videoId}, apiKey, apiBase);
}

QString BuildSearchAddress(const QString& keywordLine, const QString& apiKey,
                           const SearchOptions& options, const QString& apiBase)
{
    // The first page asks for at most MaxResultsPerPage results and has no page token.
    return BuildSearchPageAddress(keywordLine, apiKey, options,
                                  std::min(options.results, MaxResultsPerPage), QString(), apiBase);
}

QString BuildSearchPageAddress(const QString& keywordLine, const QString& apiKey,
                               const SearchOptions& options, int maxResults,
                               const QString& pageToken, const QString& apiBase)
{
    QString address = BuildSearchAddress(keywordLine, apiKey, apiBase);
    // At the default count, the template's text is kept. Otherwise the last
    // "&maxResults=<default>&type=video" is rewritten with the given count, so with a default of
    // 20 and a count of 50 it reads "&maxResults=50&type=video". When it is not found, the address
    // is left as it is.
    if (maxResults != DefaultResultsPerKeyword) {
        // The template's count ends the address, after the key (taken as it is), so the last one
        // is the template's.
        const QString count = QStringLiteral("&maxResults=%1&type=video");
        const qsizetype at = address.lastIndexOf(count.arg(DefaultResultsPerKeyword));
        if (at >= 0)
            address.replace(at, count.arg(DefaultResultsPerKeyword).size(), count.arg(maxResults));
    }
    const auto append = [&address](const char* key, const QString& value) {
        // An empty value adds nothing, so an unset option leaves no key in the address.
        if (!value.isEmpty())
            address += QLatin1Char('&') + QLatin1String(key) + QLatin1Char('=') +
                       EncodeQueryText(value, false);
    };
    // The time is read once, so both time bounds count from the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    append("regionCode", options.region);
    append("relevanceLanguage", options.language);
    // RFC 3339 times hold only digits, "-", ":", "T" and "Z": sent as they are.
    if (const QString after = PublishedText(options.uploadedAfter, now); !after.isEmpty())
        address += QStringLiteral("&publishedAfter=") + after;
    if (const QString before = PublishedText(options.uploadedBefore, now); !before.isEmpty())
        address += QStringLiteral("&publishedBefore=") + before;
    // Any and Relevance are the defaults and are left out; ResultOrderApiValue sends Views as
    // "viewCount".
    if (options.length != VideoLength::Any)
        append("videoDuration", VideoLengthName(options.length));
    if (options.order != ResultOrder::Relevance)
        append("order", ResultOrderApiValue(options.order));
    // The token comes last and is added only when one is given.
    append("pageToken", pageToken);
    return address;
}

QString BuildBatchDetailsAddress(const QStringList& videoIds, const QString& apiKey,
                                 const QString& apiBase)
{
    return IdsAddress(DetailsAddressPath, videoIds, apiKey, apiBase);
}

QString BuildChannelsAddress(const QStringList& channelIds, const QString& apiKey,
                             const QString& apiBase)
{
    return IdsAddress(ChannelsAddressPath, channelIds, apiKey, apiBase);
}
