/*
 * Reads, checks, normalizes and describes the options of a search run: result count, upload
 * bounds, video length, order, region, language and details mode. Each Read* function takes typed
 * text and returns a normalized value, or sets problem and returns nullopt. The *Name and *OfName
 * functions map enum values through small name tables. An upload bound is text in one of three
 * forms: a date, an "Nd" day count, or a UTC instant, which UploadedInstant turns into a
 * QDateTime. FixedAtStart replaces a day count with the instant it gives at a start time, which
 * InstantOfText later reads back.
 */
#include "core/search/SearchOptions.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// The codes ISO 3166-1 assigns to countries and territories, in order. Qt's territory list also
// holds groupings and reserved codes (EU, QO, XK, IC...), which name no country.
constexpr std::array<std::u16string_view, 249> AssignedRegionCodes = {
    u"AD", u"AE", u"AF", u"AG", u"AI", u"AL", u"AM", u"AO", u"AQ", u"AR", u"AS", u"AT", u"AU",
    u"AW", u"AX", u"AZ", u"BA", u"BB", u"BD", u"BE", u"BF", u"BG", u"BH", u"BI", u"BJ", u"BL",
    u"BM", u"BN", u"BO", u"BQ", u"BR", u"BS", u"BT", u"BV", u"BW", u"BY", u"BZ", u"CA", u"CC",
    u"CD", u"CF", u"CG", u"CH", u"CI", u"CK", u"CL", u"CM", u"CN", u"CO", u"CR", u"CU", u"CV",
    u"CW", u"CX", u"CY", u"CZ", u"DE", u"DJ", u"DK", u"DM", u"DO", u"DZ", u"EC", u"EE", u"EG",
    u"EH", u"ER", u"ES", u"ET", u"FI", u"FJ", u"FK", u"FM", u"FO", u"FR", u"GA", u"GB", u"GD",
    u"GE", u"GF", u"GG", u"GH", u"GI", u"GL", u"GM", u"GN", u"GP", u"GQ", u"GR", u"GS", u"GT",
    u"GU", u"GW", u"GY", u"HK", u"HM", u"HN", u"HR", u"HT", u"HU", u"ID", u"IE", u"IL", u"IM",
    u"IN", u"IO", u"IQ", u"IR", u"IS", u"IT", u"JE", u"JM", u"JO", u"JP", u"KE", u"KG", u"KH",
    u"KI", u"KM", u"KN", u"KP", u"KR", u"KW", u"KY", u"KZ", u"LA", u"LB", u"LC", u"LI", u"LK",
    u"LR", u"LS", u"LT", u"LU", u"LV", u"LY", u"MA", u"MC", u"MD", u"ME", u"MF", u"MG", u"MH",
    u"MK", u"ML", u"MM", u"MN", u"MO", u"MP", u"MQ", u"MR", u"MS", u"MT", u"MU", u"MV", u"MW",
    u"MX", u"MY", u"MZ", u"NA", u"NC", u"NE", u"NF", u"NG", u"NI", u"NL", u"NO", u"NP", u"NR",
    u"NU", u"NZ", u"OM", u"PA", u"PE", u"PF", u"PG", u"PH", u"PK", u"PL", u"PM", u"PN", u"PR",
    u"PS", u"PT", u"PW", u"PY", u"QA", u"RE", u"RO", u"RS", u"RU", u"RW", u"SA", u"SB", u"SC",
    u"SD", u"SE", u"SG", u"SH", u"SI", u"SJ", u"SK", u"SL", u"SM", u"SN", u"SO", u"SR", u"SS",
    u"ST", u"SV", u"SX", u"SY", u"SZ", u"TC", u"TD", u"TF", u"TG", u"TH", u"TJ", u"TK", u"TL",
    u"TM", u"TN", u"TO", u"TR", u"TT", u"TV", u"TW", u"TZ", u"UA", u"UG", u"UM", u"US", u"UY",
    u"UZ", u"VA", u"VC", u"VE", u"VG", u"VI", u"VN", u"VU", u"WF", u"WS", u"YE", u"YT", u"ZA",
    u"ZM", u"ZW",
};
// binary_search needs the table sorted; an entry added out of order fails the build here.
static_assert(std::is_sorted(AssignedRegionCodes.begin(), AssignedRegionCodes.end()));

bool IsAssignedRegionCode(QStringView code)
{
    // The comparison is by UTF-16 unit, so the code must already be upper case: "fr" is not found.
    return std::binary_search(AssignedRegionCodes.begin(), AssignedRegionCodes.end(),
                              std::u16string_view(code.utf16(), size_t(code.size())));
}

bool IsAsciiLetters(QStringView text)
{
    // Only ASCII counts, so "é" or the dotless i fail, unlike QChar::isLetter.
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

bool IsAsciiLettersOrDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

QList<CodeChoice> SortedByName(QList<CodeChoice> choices)
{
    // Names sort by English collation rules whatever the system locale is.
    QCollator collator{QLocale(QLocale::English)};
    std::sort(choices.begin(), choices.end(),
              [&collator](const CodeChoice& a, const CodeChoice& b) {
                  return collator.compare(a.name, b.name) < 0;
              });
    return choices;
}

// "2024-01-31", a day the calendar has.
std::optional<QDate> DateOfText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    // The pattern fixes the form; fromString then rejects days the calendar lacks, such as
    // "2023-02-29" or "2024-13-01".
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

constexpr int MaxDaysBack = 36500;

// "30d": a number of days back, 1 to 36500.
std::optional<int> DaysOfText(const QString& text)
{
    // One to five digits, then "d" or "D": "30D" and "030d" both give 30, while "0d" and "36501d"
    // fail the range check.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})[dD]$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int days = match.captured(1).toInt();
    if (days < 1 || days > MaxDaysBack)
        return std::nullopt;
    return days;
}

QDateTime UtcMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc());
}

// The instant form FixedAtStart writes.
QDateTime InstantOfText(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    // Only the exact "yyyy-MM-ddTHH:mm:ssZ" form passes. Offsets such as "+02:00" and fractional
    // seconds give an invalid QDateTime.
    if (!form.match(text).hasMatch())
        return {};
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

QString InstantText(const QDateTime& instant)
{
    // For example, midnight UTC on 2024-01-31 gives "2024-01-31T00:00:00Z", the form InstantOfText
    // accepts.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

struct NamedValue
{
    const char* name;
    int value;
};

constexpr NamedValue LengthNames[] = {
    {"any", int(VideoLength::Any)},
    {"short", int(VideoLength::Short)},
    {"medium", int(VideoLength::Medium)},
    {"long", int(VideoLength::Long)},
};

constexpr NamedValue OrderNames[] = {
    {"relevance", int(ResultOrder::Relevance)},
    {"date", int(ResultOrder::Date)},
    {"views", int(ResultOrder::Views)},
    {"rating", int(ResultOrder::Rating)},
};

template <size_t Count> QString NameOf(const NamedValue (&names)[Count], int value)
{
    for (const NamedValue& named : names) {
        if (named.value == value)
            return QLatin1String(named.name);
    }
    // A value not in the table falls back to the first entry, so the name is "any" for a length
    // and "relevance" for an order.
    return QLatin1String(names[0].name);
}

template <size_t Count>
std::optional<int> ValueOfName(const NamedValue (&names)[Count], const QString& name)
{
    for (const NamedValue& named : names) {
        // The match is exact and case-sensitive, so "Short" is not a length.
        if (name == QLatin1String(named.name))
            return named.value;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> ReadResultsCount(const QString& text, QString& problem)
{
    // One to three digits only, so "0050", "+5" and " 5" are rejected before toInt; the count must
    // then be 1 to MaxResultsPerKeyword.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    if (digits.match(text).hasMatch()) {
        const int count = text.toInt();
        if (count >= 1 && count <= MaxResultsPerKeyword)
            return count;
    }
    // problem is written only on failure; on success it keeps whatever it held.
    problem = QStringLiteral("'%1' is not a number of results: give a whole number from 1 to %2")
                  .arg(text)
                  .arg(MaxResultsPerKeyword);
    return std::nullopt;
}

std::optional<QString> ReadUploadedAfter(const QString& text, QString& problem)
{
    // Empty means no bound and is accepted, and a date is returned as typed. A day count is
    // normalized, so "030D" gives "30d".
    if (text.isEmpty() || DateOfText(text))
        return text;
    if (const std::optional<int> days = DaysOfText(text))
        return QString::number(*days) + QLatin1Char('d');
    problem = QStringLiteral("'%1' is not a date or a number of days: give a date such as "
                             "2024-01-31, or days such as 30d")
                  .arg(text);
    return std::nullopt;
}

std::optional<QString> ReadUploadedBefore(const QString& text, QString& problem)
{
    // Unlike the lower bound, a day count is not accepted here: only a date or empty.
    if (text.isEmpty() || DateOfText(text))
        return text;
    problem = QStringLiteral("'%1' is not a date: give a date such as 2024-01-31").arg(text);
    return std::nullopt;
}

QDateTime UploadedInstant(const QString& value, const QDateTime& nowUtc)
{
    if (const std::optional<QDate> date = DateOfText(value))
        return UtcMidnight(*date);
    if (const std::optional<int> days = DaysOfText(value)) {
        QDateTime start = nowUtc.toUTC();
        // Milliseconds are dropped, so "30d" at 10:15:30.750 gives 10:15:30 thirty days earlier,
        // matching the seconds-only text form.
        start.setTime(QTime(start.time().hour(), start.time().minute(), start.time().second()));
        return start.addDays(-*days);
    }
    // Anything else may be an instant FixedAtStart wrote; any other text, empty included, gives an
    // invalid QDateTime.
    return InstantOfText(value);
}

QString PublishedText(const QString& value, const QDateTime& nowUtc)
{
    const QDateTime instant = UploadedInstant(value, nowUtc);
    // An invalid instant gives empty text, which BuildSearchPageAddress leaves out.
    return instant.isValid() ? InstantText(instant) : QString();
}

SearchOptions FixedAtStart(const SearchOptions& options, const QDateTime& startUtc)
{
    SearchOptions fixed = options;
    // Only a day count changes; a date stays as typed. "7d" with a start of 2024-03-10T12:00:00Z
    // becomes "2024-03-03T12:00:00Z".
    if (DaysOfText(options.uploadedAfter))
        fixed.uploadedAfter = PublishedText(options.uploadedAfter, startUtc);
    return fixed;
}

QString OptionsConflict(const SearchOptions& options, const QDateTime& nowUtc)
{
    const QDateTime after = UploadedInstant(options.uploadedAfter, nowUtc);
    const QDateTime before = UploadedInstant(options.uploadedBefore, nowUtc);
    // A conflict needs both bounds valid, and equal instants conflict too: after and before both
    // "2024-01-31" are the same midnight.
    if (after.isValid() && before.isValid() && after >= before)
        return QStringLiteral("the uploaded-after date (%1) must come before the uploaded-before "
                              "date (%2)")
            .arg(options.uploadedAfter, options.uploadedBefore);
    return {};
}

QString VideoLengthName(VideoLength length)
{
    return NameOf(LengthNames, int(length));
}

std::optional<VideoLength> VideoLengthOfName(const QString& name)
{
    const std::optional<int> value = ValueOfName(LengthNames, name);
    return value ? std::optional<VideoLength>(VideoLength(*value)) : std::nullopt;
}

std::optional<VideoLength> ReadVideoLength(const QString& text, QString& problem)
{
    const std::optional<VideoLength> length = VideoLengthOfName(text);
    if (!length)
        problem = QStringLiteral("'%1' is not a length: give any, short, medium or long").arg(text);
    return length;
}

QString ResultOrderName(ResultOrder order)
{
    return NameOf(OrderNames, int(order));
}

QString ResultOrderApiValue(ResultOrder order)
{
    // Only Views differs from its own name in the API ("viewCount"); the other names pass
    // unchanged.
    return order == ResultOrder::Views ? QStringLiteral("viewCount") : ResultOrderName(order);
}

std::optional<ResultOrder> ResultOrderOfName(const QString& name)
{
    const std::optional<int> value = ValueOfName(OrderNames, name);
    return value ? std::optional<ResultOrder>(ResultOrder(*value)) : std::nullopt;
}

std::optional<ResultOrder> ReadResultOrder(const QString& text, QString& problem)
{
    const std::optional<ResultOrder> order = ResultOrderOfName(text);
    if (!order)
        problem =
            QStringLiteral("'%1' is not an order: give relevance, date, views or rating").arg(text);
    return order;
}

int PagesPerKeyword(const SearchOptions& options)
{
    // The count is clamped, then the page count rounded up: with 50 per page, 120 results give
    // (120 + 49) / 50 = 3 pages.
    const int results = std::clamp(options.results, 1, MaxResultsPerKeyword);
    return (results + MaxResultsPerPage - 1) / MaxResultsPerPage;
}

std::optional<QString> ReadRegionCode(const QString& text, QString& problem)
{
    if (text.isEmpty())
        return QString();
    // Letters such as the dotless i are upper-cased into ASCII: the text must be ASCII first.
    const QString code = text.toUpper();
    // The checks run on the typed text, and the table lookup uses the upper-cased code: "fr" gives
    // "FR", while "eu" fails the lookup.
    if (text.size() == 2 && IsAsciiLetters(text) && IsAssignedRegionCode(code))
        return code;
    problem = QStringLiteral("'%1' is not a region code: give the two letters of a country, such "
                             "as FR or US")
                  .arg(text);
    return std::nullopt;
}

std::optional<QString> ReadLanguageCode(const QString& text, QString& problem)
{
    if (text.isEmpty())
        return QString();
    QStringList parts = text.split(QLatin1Char('-'));
    // The first subtag must be two ASCII letters that Qt knows as an ISO 639-1 code. Every later
    // subtag must be 2 to 8 letters or digits. "zh-Hans" passes; "eng" fails, and so does "en-",
    // whose last part is empty.
    bool valid = parts.first().size() == 2 && IsAsciiLetters(parts.first()) &&
                 QLocale::codeToLanguage(parts.first().toLower(), QLocale::ISO639Part1) !=
                     QLocale::AnyLanguage;
    for (qsizetype i = 1; valid && i < parts.size(); ++i)
        valid = parts[i].size() >= 2 && parts[i].size() <= 8 && IsAsciiLettersOrDigits(parts[i]);
    if (!valid) {
        problem = QStringLiteral("'%1' is not a language code: give the two letters of a "
                                 "language, such as fr or de, or a language tag such as zh-Hans")
                      .arg(text);
        return std::nullopt;
    }
    // The usual letter case of a tag: language lower, script title, region upper.
    parts[0] = parts[0].toLower();
    // Four letters become title case, two characters upper case, and anything else lower case.
    // "ZH-hans" gives "zh-Hans" and "pt-br" gives "pt-BR".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 4 && IsAsciiLetters(parts[i]))
            parts[i] = parts[i].left(1).toUpper() + parts[i].mid(1).toLower();
        else if (parts[i].size() == 2)
            parts[i] = parts[i].toUpper();
        else
            parts[i] = parts[i].toLower();
    }
    return parts.join(QLatin1Char('-'));
}

QString DetailsRequestsName(DetailsRequests details)
{
    // Any value other than PerKeyword reads "per-video".
    return details == DetailsRequests::PerKeyword ? QStringLiteral("per-keyword")
                                                  : QStringLiteral("per-video");
}

std::optional<DetailsRequests> DetailsRequestsOfName(const QString& name)
{
    if (name == QLatin1String("per-video"))
        return DetailsRequests::PerVideo;
    if (name == QLatin1String("per-keyword"))
        return DetailsRequests::PerKeyword;
    return std::nullopt;
}

// Only settings that differ from their defaults are listed, in a fixed order joined by ", "; all
// defaults give an empty text.
QString SearchOptionsText(const SearchOptions& options)
{
    QStringList parts;
    if (!options.region.isEmpty())
        parts.append(QStringLiteral("region ") + options.region);
    if (!options.language.isEmpty())
        parts.append(QStringLiteral("language ") + options.language);
    if (options.details == DetailsRequests::PerKeyword)
        parts.append(QStringLiteral("details per keyword"));
    if (options.channelSizes)
        parts.append(QStringLiteral("channel sizes"));
    if (options.results != DefaultResultsPerKeyword)
        parts.append(QStringLiteral("%1 results").arg(options.results));
    if (const QString uploaded = UploadedText(options); !uploaded.isEmpty())
        parts.append(uploaded);
    if (options.length != VideoLength::Any)
        parts.append(QStringLiteral("length ") + VideoLengthName(options.length));
    if (options.order != ResultOrder::Relevance)
        parts.append(QStringLiteral("order by ") + ResultOrderName(options.order));
    return parts.join(QLatin1String(", "));
}

QString UploadedText(const SearchOptions& options)
{
    QStringList parts;
    // "1d" reads "uploaded in the last day". An instant written by FixedAtStart is shown with a
    // space in place of "T" and " UTC" added; a date is shown as typed.
    if (const std::optional<int> days = DaysOfText(options.uploadedAfter))
        parts.append(*days == 1 ? QStringLiteral("uploaded in the last day")
                                : QStringLiteral("uploaded in the last %1 days").arg(*days));
    else if (const QDateTime instant = InstantOfText(options.uploadedAfter); instant.isValid())
        parts.append(QStringLiteral("uploaded after ") +
                     instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                     QStringLiteral(" UTC"));
    else if (!options.uploadedAfter.isEmpty())
        parts.append(QStringLiteral("uploaded after ") + options.uploadedAfter);
    if (!options.uploadedBefore.isEmpty())
        parts.append(QStringLiteral("uploaded before ") + options.uploadedBefore);
    return parts.join(QLatin1String(", "));
}

QList<CodeChoice> RegionChoices()
{
    QList<CodeChoice> choices;
    choices.reserve(qsizetype(AssignedRegionCodes.size()));
    for (const std::u16string_view code : AssignedRegionCodes) {
        const QString text = QString::fromUtf16(code.data(), qsizetype(code.size()));
        // Qt names each code; the table's order gives way to the sort by name that follows.
        choices.append({text, QLocale::territoryToString(QLocale::codeToTerritory(text))});
    }
    return SortedByName(choices);
}

QList<CodeChoice> LanguageChoices()
{
    QList<CodeChoice> choices;
    // Starting at 1 skips QLocale::AnyLanguage. Only languages with a two-letter ISO 639-1 code
    // are kept.
    for (int value = 1; value <= int(QLocale::LastLanguage); ++value) {
        const auto language = QLocale::Language(value);
        const QString code = QLocale::languageToCode(language, QLocale::ISO639Part1);
        if (code.size() == 2)
            choices.append({code, QLocale::languageToString(language)});
    }
    // The API asks for these two instead of "zh" where the written form matters.
    choices.append({QStringLiteral("zh-Hans"), QStringLiteral("Chinese (Simplified)")});
    choices.append({QStringLiteral("zh-Hant"), QStringLiteral("Chinese (Traditional)")});
    return SortedByName(choices);
}
