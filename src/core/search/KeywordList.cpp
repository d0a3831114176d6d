/*
 * Splits the keyword list text into lines and joins lines back into text, where a line's keyword
 * is the line trimmed of blanks and control characters and blank lines are skipped.
 */
#include "core/search/KeywordList.h"

#include "core/VideoRecord.h"

#include <algorithm>

QStringList KeywordLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A text ending in LF would leave an empty last piece. Dropping it makes "a\nb\n" two lines,
    // while "a\n\n" keeps one empty line.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString KeywordOfLine(const QString& line)
{
    return TrimControl(line);
}

int KeywordCount(const QStringList& lines)
{
    return int(std::count_if(lines.cbegin(), lines.cend(),
                             [](const QString& line) { return !KeywordOfLine(line).isEmpty(); }));
}

QString KeywordText(const QStringList& lines)
{
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        text += QLatin1Char('\n');
    return text;
}

qsizetype NextKeywordLine(const QStringList& lines, qsizetype after)
{
    for (qsizetype line = after + 1; line < lines.size(); ++line) {
        if (!KeywordOfLine(lines.at(line)).isEmpty())
            return line;
    }
    return -1;
}
