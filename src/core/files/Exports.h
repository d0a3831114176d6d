#pragma once

#include "core/platform/LocaleFacts.h"

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class ResultsModel;

// Both exports write the table as it shows: the column captions, then every row in its current
// order with its cell texts; only the Link column holds the watch-page address instead of "View".
// Each throws UserError "Stream write error" when the device takes less than given; the
// file-name forms write through WriteTextFile (a failure keeps the previous file) and throw
// "Cannot create file "%s". %s" instead.

// CSV: every field as AppendCsvField writes it, fields separated by separator (the locale's list
// separator unless given).
void ExportToCSV(const ResultsModel& model, QIODevice& device,
                 const QString& separator = ListSeparator());
void ExportToCSV(const ResultsModel& model, const QString& fileName,
                 const QString& separator = ListSeparator());

// HTML: one table, every text from the table or a record escaped.
void ExportToHTML(const ResultsModel& model, QIODevice& device);
void ExportToHTML(const ResultsModel& model, const QString& fileName);

// Appends the text as one CSV field: in double quotes, each double quote inside doubled, and a
// leading apostrophe when the text begins with "=", "+", "-", "@", a tab or a carriage return,
// unless it reads whole as a number ("-5", "+3", "-1.5" stay as they are). Every CSV writer
// goes through it.
void AppendCsvField(QString& line, const QString& text);

// The text with &, <, > and " replaced by their character references.
QString EscapeHtml(const QString& text);
