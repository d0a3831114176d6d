/*
 * Turns single command-line words into typed values: output file names into a format chosen by
 * their extension, --as-of dates, run references and results column numbers. Each reader does one
 * of three things: it returns a value; it returns nothing, so the caller can word its own message;
 * or it throws UsageError, whose message becomes the one-line usage error. Only the text of a name
 * is looked at, through QFileInfo's suffix, so these readers never ask whether a file exists.
 */
#include "cli/CliOptions.h"

#include "core/NumberText.h"
#include "core/VideoRecord.h"

#include <QFileInfo>
#include <QRegularExpression>

std::optional<OutputFormat> OutputFormatOf(const QString& fileName)
{
    // suffix() is what follows the last dot of the file's name, lowered here: "report.final.HTM"
    // gives "htm". A name with no dot gives an empty suffix, and so no format.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("kvo"))
        return OutputFormat::Project;
    if (suffix == QLatin1String("csv"))
        return OutputFormat::Csv;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return OutputFormat::Html;
    return std::nullopt;
}

OutputFile OutputFileOf(const QString& fileName)
{
    // The empty name is checked before the extension so that it gets its own message instead of
    // "cannot tell the format of output ''".
    if (fileName.isEmpty())
        throw UsageError(QStringLiteral("an output file name is empty"));
    const std::optional<OutputFormat> format = OutputFormatOf(fileName);
    if (!format)
        throw UsageError(QStringLiteral("cannot tell the format of output '%1': use an extension "
                                        ".kvo, .csv, .html or .htm")
                             .arg(fileName));
    return OutputFile{fileName, *format};
}

SummaryOutputFile SummaryOutputFileOf(const QString& fileName)
{
    if (fileName.isEmpty())
        throw UsageError(QStringLiteral("an output file name is empty"));
    // Each kind of output keeps its own list of suffixes rather than calling OutputFormatOf: a
    // summary takes .svg and refuses .kvo, the opposite of a results output.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return SummaryOutputFile{fileName, SummaryFormat::Csv};
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return SummaryOutputFile{fileName, SummaryFormat::Html};
    if (suffix == QLatin1String("svg"))
        return SummaryOutputFile{fileName, SummaryFormat::Svg};
    throw UsageError(QStringLiteral("cannot tell the format of summary output '%1': use an "
                                    "extension .csv, .html, .htm or .svg")
                         .arg(fileName));
}

IdeasOutputFile IdeasOutputFileOf(const QString& fileName)
{
    if (fileName.isEmpty())
        throw UsageError(QStringLiteral("an output file name is empty"));
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return IdeasOutputFile{fileName, IdeasFormat::Csv};
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return IdeasOutputFile{fileName, IdeasFormat::Html};
    throw UsageError(QStringLiteral("cannot tell the format of ideas output '%1': use an "
                                    "extension .csv, .html or .htm")
                         .arg(fileName));
}

QDate AsOfDateOf(const QString& text)
{
    // The pattern fixes the shape to four, two and two digits; fromString then turns an impossible
    // day such as 2023-02-30 into an invalid date. Both cases end in the same UsageError. The
    // expression is static, so it is built once.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate date = shape.match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!date.isValid())
        throw UsageError(QStringLiteral("--as-of takes a date as YYYY-MM-DD, not '%1'").arg(text));
    return date;
}

std::optional<RunReference> RunReferenceOf(const QString& text)
{
    // "last" gives a reference with no id and back 0, which the header calls the newest run.
    if (text == QLatin1String("last"))
        return RunReference{};
    int id = 0;
    // A text that does not read as a number, or a number of 0 or below, gives nothing, and the
    // caller words the message itself: "0" gives nothing, "12" gives id 12.
    if (!ReadArgumentInt(text, id) || id <= 0)
        return std::nullopt;
    return RunReference{id};
}

std::optional<RunReference> ComparedRunReferenceOf(const QString& text)
{
    // "last-1" is matched before RunReferenceOf because it is not "last" and does not read as a
    // number, so RunReferenceOf would refuse it.
    if (text == QLatin1String("last-1"))
        return RunReference{std::nullopt, 1};
    return RunReferenceOf(text);
}

TrackingOutputFile TrackingOutputFileOf(const QString& fileName, bool svgAllowed)
{
    if (fileName.isEmpty())
        throw UsageError(QStringLiteral("an output file name is empty"));
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return TrackingOutputFile{fileName, TrackingFormat::Csv};
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return TrackingOutputFile{fileName, TrackingFormat::Html};
    // Without svgAllowed, "chart.svg" falls through to the error, and the message then lists only
    // the suffixes this caller takes.
    if (svgAllowed && suffix == QLatin1String("svg"))
        return TrackingOutputFile{fileName, TrackingFormat::Svg};
    throw UsageError(QStringLiteral("cannot tell the format of output '%1': use an extension %2")
                         .arg(fileName, svgAllowed ? QStringLiteral(".csv, .html, .htm or .svg")
                                                   : QStringLiteral(".csv, .html or .htm")));
}

std::optional<int> ColumnOfName(const QString& text)
{
    int index = 0;
    // A text that reads as a number is taken as an index and is not compared with the captions. An
    // index below 0, or at or above ResultColumnCount, gives nothing.
    if (ReadArgumentInt(text, index)) {
        if (index >= 0 && index < ResultColumnCount)
            return index;
        return std::nullopt;
    }
    // Captions are compared without letter case, and the first column whose caption matches wins.
    for (int column = 0; column < ResultColumnCount; ++column) {
        if (text.compare(QLatin1String(ResultColumns()[size_t(column)].caption),
                         Qt::CaseInsensitive) == 0)
            return column;
    }
    return std::nullopt;
}

QString JoinAlternatives(const QStringList& items)
{
    // No items give an empty string, and one item gives itself. From two items on, all but the
    // last are joined by ", " and the last follows " or ": {"a", "b", "c"} gives "a, b or c".
    if (items.size() < 2)
        return items.join(QString());
    return items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           items.last();
}
