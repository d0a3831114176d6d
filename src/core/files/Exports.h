#pragma once

#include "core/platform/LocaleFacts.h"

#include <QList>
#include <QString>
#include <QStringList>

class EncodedLines;
class QIODevice;
class ResultsModel;

// Both exports write the table as it shows: the column captions, then every row in its current
// order with its cell texts; only the Link column holds the watch-page address instead of "View".
// Each throws UserError "Stream write error" when the device takes less than given; the
// file-name forms write through WriteTextFile (a failure keeps the previous file) and throw
// "Cannot create file "%s". %s" instead.

//
// drafted: the lines of the model's first rows, made before by Draft...Rows with the same
// settings while those rows stay as they were (rows only appended since); written as they are,
// and the rows after them made now. The file is the same as without.

// CSV: every field as AppendCsvField writes it, fields separated by separator (the locale's list
// separator unless given).
void ExportToCSV(const ResultsModel& model, QIODevice& device,
                 const QString& separator = ListSeparator(), const EncodedLines* drafted = nullptr);
void ExportToCSV(const ResultsModel& model, const QString& fileName,
                 const QString& separator = ListSeparator(), const EncodedLines* drafted = nullptr);

// HTML: one table, every text from the table or a record escaped.
void ExportToHTML(const ResultsModel& model, QIODevice& device,
                  const EncodedLines* drafted = nullptr);
void ExportToHTML(const ResultsModel& model, const QString& fileName,
                  const EncodedLines* drafted = nullptr);

// Appends to draft the lines of the rows after those it holds, as many as its limit takes, so
// that a run's files are mostly made while it waits for the server.
void DraftCsvRows(const ResultsModel& model, EncodedLines& draft,
                  const QString& separator = ListSeparator());
void DraftHtmlRows(const ResultsModel& model, EncodedLines& draft);

// Appends the text as one CSV field: in double quotes, each double quote inside doubled, and a
// leading apostrophe when the text begins with "=", "+", "-", "@", a tab or a carriage return,
// unless it reads whole as a number ("-5", "+3", "-1.5" stay as they are). Every CSV writer
// goes through it.
void AppendCsvField(QString& line, const QString& text);

// The text with &, <, > and " replaced by their character references.
QString EscapeHtml(const QString& text);
