#pragma once

#include <QString>
#include <QStringList>

// The lines of the keyword list: the pieces of the text between line breaks, except that a last
// line of length zero is not counted. An empty text has no lines.
QStringList KeywordLines(const QString& text);
