/*
 * Converts values between the program's types and the history database's columns. Times are stored
 * as UTC ISO text with milliseconds, and search options as nine values in a fixed order. Keyword
 * lines and tags are stored as compact JSON arrays, and a row's extras as five nullable values.
 * For options and extras, the names from the Columns function, the list from the Values function
 * and the list read by the OfValues function share one order, so values bind by position. Readers
 * fall back to defaults on NULLs or on too-short lists, which covers rows from older layouts.
 */
#include "core/history/HistoryColumns.h"

#include "core/files/ProjectFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

QString TimeText(const QDateTime& time)
{
    // Converting to UTC first gives every stored time the same "Z" suffix and the same length, so
    // comparing the texts orders them by time.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString NowText()
{
    return TimeText(QDateTime::currentDateTimeUtc());
}

QDateTime TimeOfText(const QVariant& value)
{
    if (value.isNull())
        return {};
    // An unparsable text gives an invalid QDateTime, just as NULL does.
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QVariant TextValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString KindName(RequestKind kind)
{
    switch (kind) {
    case RequestKind::Search:
        return QStringLiteral("search");
    case RequestKind::Details:
        return QStringLiteral("details");
    case RequestKind::Channels:
        return QStringLiteral("channels");
    }
    // Reached only for a value outside the three enumerators.
    return QStringLiteral("details");
}

QString OptionsColumns()
{
    return QStringLiteral("region, language, details, channel_sizes, results, uploaded_after, "
                          "uploaded_before, length, result_order");
}

QVariantList OptionsValues(const SearchOptions& options)
{
    return {TextValue(options.region),
            TextValue(options.language),
            DetailsRequestsName(options.details),
            options.channelSizes ? 1 : 0,
            options.results,
            TextValue(options.uploadedAfter),
            TextValue(options.uploadedBefore),
            VideoLengthName(options.length),
            ResultOrderName(options.order)};
}

SearchOptions OptionsOfValues(const QVariantList& values)
{
    SearchOptions options;
    // A list shorter than nine values yields all defaults, never a partial read.
    if (values.size() < OptionsColumnCount)
        return options;
    options.region = values[0].toString();
    options.language = values[1].toString();
    // A NULL or unknown name reads as an empty or unmatched text and falls back to the default;
    // length and order do the same.
    options.details =
        DetailsRequestsOfName(values[2].toString()).value_or(DetailsRequests::PerVideo);
    options.channelSizes = values[3].toInt() != 0;
    // NULL leaves the default. A stored value is clamped, so 0 becomes 1 and anything above
    // MaxResultsPerKeyword becomes that maximum.
    if (!values[4].isNull())
        options.results = std::clamp(values[4].toInt(), 1, MaxResultsPerKeyword);
    options.uploadedAfter = values[5].toString();
    options.uploadedBefore = values[6].toString();
    options.length = VideoLengthOfName(values[7].toString()).value_or(VideoLength::Any);
    options.order = ResultOrderOfName(values[8].toString()).value_or(ResultOrder::Relevance);
    return options;
}

QString LinesText(const QStringList& lines)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

QStringList LinesOfText(const QString& text)
{
    QStringList lines;
    // Text that is not a JSON array gives an empty list, and an element that is not a string
    // becomes an empty text.
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    lines.reserve(array.size());
    for (const QJsonValue& value : array)
        lines.append(value.toString());
    return lines;
}

std::optional<RunState> RunStateOfName(const QString& name)
{
    // This loop expects the states to be numbered from 0 up to Interrupted without gaps.
    for (int i = 0; i <= int(RunState::Interrupted); ++i) {
        if (RunStateName(RunState(i)) == name)
            return RunState(i);
    }
    return std::nullopt;
}

namespace {

struct ExtrasColumn
{
    const char* name;
    const char* type;
    int layout; // the layout of the file that first has it
};

// Named apart from the record's fields (which have "tags" and "duration"). Tags are one JSON
// array of texts, so that a tag holding any character comes back as it was. published is a time
// text as TimeText writes it.
constexpr ExtrasColumn ExtrasColumnList[ExtrasColumnCount] = {
    {"channel_id", "TEXT", 2},          {"channel_title", "TEXT", 2}, {"tag_list", "TEXT", 2},
    {"duration_seconds", "INTEGER", 2}, {"published", "TEXT", 4},
};

QVariant NullText()
{
    // A null value typed as text binds as SQL NULL, which TextValue deliberately avoids.
    return QVariant(QMetaType(QMetaType::QString));
}

} // namespace

QString ExtrasColumns()
{
    QStringList names;
    for (const ExtrasColumn& column : ExtrasColumnList)
        names.append(QLatin1String(column.name));
    return names.join(QLatin1String(", "));
}

QStringList ExtrasColumnDefinitions(int afterLayout)
{
    QStringList definitions;
    for (const ExtrasColumn& column : ExtrasColumnList)
        if (column.layout > afterLayout)
            definitions.append(QLatin1String(column.name) + QLatin1Char(' ') +
                               QLatin1String(column.type));
    return definitions;
}

QVariantList ExtrasValues(const RowExtras& extras)
{
    const auto text = [](const QString& value) {
        // An empty id or title is stored as NULL, and toString reads it back as empty.
        return value.isEmpty() ? NullText() : QVariant(value);
    };
    return {text(extras.channelId), text(extras.channelTitle),
            extras.tags ? QVariant(LinesText(*extras.tags)) : NullText(),
            extras.durationSeconds ? QVariant(qint64(*extras.durationSeconds))
                                   : QVariant(QMetaType(QMetaType::LongLong)),
            extras.published.isValid() ? QVariant(TimeText(extras.published)) : NullText()};
}

RowExtras ExtrasOfValues(const QVariantList& values)
{
    RowExtras extras;
    if (values.size() < ExtrasColumnCount)
        return extras;
    extras.channelId = values[0].toString();
    extras.channelTitle = values[1].toString();
    // NULL leaves tags unset, which differs from an empty list stored as "[]".
    if (!values[2].isNull())
        extras.tags = LinesOfText(values[2].toString());
    if (!values[3].isNull())
        extras.durationSeconds = values[3].toLongLong();
    // NULL becomes an invalid time, the same case ExtrasValues writes as NULL.
    extras.published = TimeOfText(values[4]);
    return extras;
}

QString FieldColumns()
{
    QStringList names;
    // The names are quoted as SQL identifiers exactly as the record spells them, such as
    // "viewCount".
    for (int i = 0; i < StoredFieldCount; ++i)
        names.append(QLatin1Char('"') + QLatin1String(StoredFieldName(i)) + QLatin1Char('"'));
    return names.join(QLatin1String(", "));
}
