#include "core/search/SearchOptions.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace {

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
    const QString code = text.toUpper();
    if (code.size() == 2 && IsAsciiLetters(code) &&
        QLocale::codeToTerritory(code) != QLocale::AnyTerritory)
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
    for (int value = 1; value <= int(QLocale::LastTerritory); ++value) {
        const auto territory = QLocale::Territory(value);
        const QString code = QLocale::territoryToCode(territory);
        // Numeric codes (419, Latin America) and groupings are no countries.
        if (code.size() == 2 && IsAsciiLetters(code))
            choices.append({code, QLocale::territoryToString(territory)});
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
