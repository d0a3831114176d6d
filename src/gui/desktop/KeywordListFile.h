#pragma once

#include <QString>
#include <QStringList>

// Whether a file given or dropped is a keyword list (".txt" or ".csv") or a project (".kvo"),
// by its extension, in any case.
bool IsKeywordListFile(const QString& fileName);
bool IsProjectFile(const QString& fileName);

// The keyword lines of a list file, read by the text file rules: every line of a ".txt"; of a
// ".csv" the first field of each line (quotes removed, "" read as one quote; a field ends at
// the first comma, semicolon or tab outside quotes). Throws UserError
// "Cannot open file "%s". %s" as reading any text file does.
QStringList ReadKeywordListFile(const QString& fileName);

// The first field of a CSV line, as above.
QString FirstCsvField(const QString& line);
