#include "core/search/SearchSettings.h"

#include <QSettings>

namespace {

QSettings& Group(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("Search"));
    return settings;
}

} // namespace

SearchOptions LoadSearchOptions()
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    Group(settings);
    SearchOptions options;
    QString problem;
    options.region = ReadRegionCode(settings.value(QStringLiteral("Region")).toString(), problem)
                         .value_or(QString());
    options.language =
        ReadLanguageCode(settings.value(QStringLiteral("Language")).toString(), problem)
            .value_or(QString());
    options.details = DetailsRequestsOfName(settings.value(QStringLiteral("Details")).toString())
                          .value_or(DetailsRequests::PerVideo);
    options.channelSizes = settings.value(QStringLiteral("ChannelSizes"), false).toBool();
    return options;
}

void SaveSearchOptions(const SearchOptions& options)
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    Group(settings);
    settings.setValue(QStringLiteral("Region"), options.region);
    settings.setValue(QStringLiteral("Language"), options.language);
    settings.setValue(QStringLiteral("Details"), DetailsRequestsName(options.details));
    settings.setValue(QStringLiteral("ChannelSizes"), options.channelSizes);
}
