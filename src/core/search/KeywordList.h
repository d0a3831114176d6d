#pragma once

#include <QString>
#include <QStringList>

// The lines of the keyword list: the pieces of the text between line breaks, except that a last
// line of length zero is not counted. An empty text has no lines.
QStringList KeywordLines(const QString& text);

// The keyword a line stands for: the line without leading and trailing blanks and control
// characters. Empty for a blank line, which the run skips.
QString KeywordOfLine(const QString& line);

// How many of the lines the run searches: the non-blank ones.
int KeywordCount(const QStringList& lines);

// The first line after the given one that the run searches; -1 when none is.
qsizetype NextKeywordLine(const QStringList& lines, qsizetype after = -1);

// The text whose KeywordLines are exactly the given lines: the lines joined with LF, and one more
// LF when the last line is empty, since a last line of length zero is not counted.
QString KeywordText(const QStringList& lines);
