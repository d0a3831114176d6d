#include "core/search/SearchOptions.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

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
static_assert(std::is_sorted(AssignedRegionCodes.begin(), AssignedRegionCodes.end()));

bool IsAssignedRegionCode(QStringView code)
{
    return std::binary_search(AssignedRegionCodes.begin(), AssignedRegionCodes.end(),
                              std::u16string_view(code.utf16(), size_t(code.size())));
}

bool IsAsciiLetters(QStringView text)
{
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
    QCollator collator{QLocale(QLocale::English)};
    std::sort(choices.begin(), choices.end(),
              [&collator](const CodeChoice& a, const CodeChoice& b) {
                  return collator.compare(a.name, b.name) < 0;
              });
    return choices;
}

} // namespace

std::optional<QString> ReadRegionCode(const QString& text, QString& problem)
{
    if (text.isEmpty())
        return QString();
    // Letters such as the dotless i are upper-cased into ASCII: the text must be ASCII first.
    const QString code = text.toUpper();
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
    return parts.join(QLatin1String(", "));
}

QList<CodeChoice> RegionChoices()
{
    QList<CodeChoice> choices;
    choices.reserve(qsizetype(AssignedRegionCodes.size()));
    for (const std::u16string_view code : AssignedRegionCodes) {
        const QString text = QString::fromUtf16(code.data(), qsizetype(code.size()));
        choices.append({text, QLocale::territoryToString(QLocale::codeToTerritory(text))});
    }
    return SortedByName(choices);
}

QList<CodeChoice> LanguageChoices()
{
    QList<CodeChoice> choices;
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
