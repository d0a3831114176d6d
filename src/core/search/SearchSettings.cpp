/*
 * Reads and writes the window's search options in the "Search" group of one QSettings store.
 * Loading reads each key as text through a checking reader or name lookup and falls back to that
 * option's default when the value does not read. Saving writes the options back, enumerations by
 * their names, so a later load reads them through the same lookups.
 */
#include "core/search/SearchSettings.h"

#include <QSettings>

namespace {

// Every key read or written after this call lies in the "Search" group, which stays open for the
// rest of the caller's QSettings object.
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
    // A missing key reads as an empty string, and a value the reader rejects becomes the empty
    // string, meaning any region.
    options.region = ReadRegionCode(settings.value(QStringLiteral("Region")).toString(), problem)
                         .value_or(QString());
    options.language =
        ReadLanguageCode(settings.value(QStringLiteral("Language")).toString(), problem)
            .value_or(QString());
    options.details = DetailsRequestsOfName(settings.value(QStringLiteral("Details")).toString())
                          .value_or(DetailsRequests::PerVideo);
    options.channelSizes = settings.value(QStringLiteral("ChannelSizes"), false).toBool();
    // Results is saved as a number but read back as its text: 20 saved reads as "20" and goes
    // through the same reader as typed input.
    options.results =
        ReadResultsCount(settings.value(QStringLiteral("Results")).toString(), problem)
            .value_or(DefaultResultsPerKeyword);
    options.uploadedAfter =
        ReadUploadedAfter(settings.value(QStringLiteral("UploadedAfter")).toString(), problem)
            .value_or(QString());
    options.uploadedBefore =
        ReadUploadedBefore(settings.value(QStringLiteral("UploadedBefore")).toString(), problem)
            .value_or(QString());
    options.length = VideoLengthOfName(settings.value(QStringLiteral("Length")).toString())
                         .value_or(VideoLength::Any);
    options.order = ResultOrderOfName(settings.value(QStringLiteral("Order")).toString())
                        .value_or(ResultOrder::Relevance);
    // Dates the wrong way round (an edited file) give any time.
    if (!OptionsConflict(options, QDateTime::currentDateTimeUtc()).isEmpty()) {
        // Both dates are cleared whatever conflict OptionsConflict reports; the other options stay
        // as read.
        options.uploadedAfter.clear();
        options.uploadedBefore.clear();
    }
    return options;
}

void SaveSearchOptions(const SearchOptions& options)
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    Group(settings);
    settings.setValue(QStringLiteral("Region"), options.region);
    settings.setValue(QStringLiteral("Language"), options.language);
    // Enumerations are stored by name so that the *OfName lookups in LoadSearchOptions can read
    // them back.
    settings.setValue(QStringLiteral("Details"), DetailsRequestsName(options.details));
    settings.setValue(QStringLiteral("ChannelSizes"), options.channelSizes);
    settings.setValue(QStringLiteral("Results"), options.results);
    settings.setValue(QStringLiteral("UploadedAfter"), options.uploadedAfter);
    settings.setValue(QStringLiteral("UploadedBefore"), options.uploadedBefore);
    settings.setValue(QStringLiteral("Length"), VideoLengthName(options.length));
    settings.setValue(QStringLiteral("Order"), ResultOrderName(options.order));
}
