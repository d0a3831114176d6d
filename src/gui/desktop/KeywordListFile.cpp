/*
 * Tells keyword lists from projects by extension and reads a list. For a CSV, each line is cut to
 * its first field by FirstCsvField; other files come back line by line.
 */
#include "gui/desktop/KeywordListFile.h"

#include "core/files/TextFile.h"

#include <QFileInfo>

bool IsKeywordListFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

bool IsProjectFile(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("kvo"), Qt::CaseInsensitive) == 0;
}

QString FirstCsvField(const QString& line)
{
    // An unquoted field runs to the first comma, semicolon or tab, so "latte;art" gives "latte".
    // An empty line gives an empty field.
    if (!line.startsWith(QLatin1Char('"'))) {
        qsizetype end = 0;
        while (end < line.size() && line[end] != QLatin1Char(',') &&
               line[end] != QLatin1Char(';') && line[end] != QLatin1Char('\t'))
            ++end;
        return line.left(end);
    }
    QString field;
    // A quoted field starts after the opening quote and a doubled quote adds one quote. Any other
    // quote ends the field and drops the rest. A missing closing quote takes the line to its end.
    for (qsizetype i = 1; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('"')) {
            field.append(line[i]);
        } else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
            field.append(QLatin1Char('"'));
            ++i;
        } else {
            break;
        }
    }
    return field;
}

QStringList ReadKeywordListFile(const QString& fileName)
{
    QStringList lines = ReadTextFile(fileName).ToStringList();
    if (QFileInfo(fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        for (QString& line : lines)
            line = FirstCsvField(line);
    }
    return lines;
}
