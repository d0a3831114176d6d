#include "core/history/HistoryColumns.h"

#include "core/files/ProjectFile.h"

#include <QJsonArray>
#include <QJsonDocument>

QString TimeText(const QDateTime& time)
{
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
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

QVariant TextValue(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

QString KindName(RequestKind kind)
{
    return kind == RequestKind::Search ? QStringLiteral("search") : QStringLiteral("details");
}

QString LinesText(const QStringList& lines)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}

QStringList LinesOfText(const QString& text)
{
    QStringList lines;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    lines.reserve(array.size());
    for (const QJsonValue& value : array)
        lines.append(value.toString());
    return lines;
}

std::optional<RunState> RunStateOfName(const QString& name)
{
    for (int i = 0; i <= int(RunState::Interrupted); ++i) {
        if (RunStateName(RunState(i)) == name)
            return RunState(i);
    }
    return std::nullopt;
}

QString FieldColumns()
{
    QStringList names;
    for (int i = 0; i < StoredFieldCount; ++i)
        names.append(QLatin1Char('"') + QLatin1String(StoredFieldName(i)) + QLatin1Char('"'));
    return names.join(QLatin1String(", "));
}
