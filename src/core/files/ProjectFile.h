#pragma once

#include "core/files/TextFile.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <cstdint>

class QIODevice;
class ResultsModel;
struct VideoRecord;

// The project file (".kvo"): line 1 the number K of keyword lines, then the K keyword lines
// trimmed, then the number of rows, then one line per row of 20 record fields, each followed by
// U+0001.

// Writes the keyword lines (as KeywordLines gives them) and every row of the model in its current
// order. Throws UserError "Stream write error" when the device takes less than given.
void SaveProject(const QStringList& keywordLines, const ResultsModel& model, QIODevice& device);
// Writes the named file through WriteTextFile; a failure keeps the previous file. Throws
// UserError "Cannot create file "%s". %s".
void SaveProject(const QStringList& keywordLines, const ResultsModel& model,
                 const QString& fileName);

// Reads a project file whole, before anything of the current work is touched. Throws UserError
// "Cannot open file "%s". %s".
TextLines ReadProjectFile(const QString& fileName);

// Appends the keyword lines of the file to keywordLines and one row per row line to the model.
// Line 1 and the integer fields are read with ReadDecimalInt, the view, favourite and comment
// counts with ReadDecimalInt64. Throws UserError at the first fault ("'%s' is not a valid integer
// value" or "List index out of bounds (%d)"); what was appended before it stays.
void LoadProject(const TextLines& lines, QStringList& keywordLines, ResultsModel& model);
// ReadProjectFile, then LoadProject.
void LoadProject(const QString& fileName, QStringList& keywordLines, ResultsModel& model);

// The record fields a row line stores, in order; other stores of rows (the history) use the
// same table. rating is not stored.
constexpr int StoredFieldCount = 20;
// The field's name as VideoRecord spells it ("id", "viewCount", ...).
const char* StoredFieldName(int index);
bool StoredFieldIsInteger(int index);
// The field as the record holds it: its text unchanged (not cleaned), or its number as qint64.
QVariant StoredFieldValue(const VideoRecord& record, int index);
// Sets the field from a value as StoredFieldValue gives it.
void SetStoredFieldValue(VideoRecord& record, int index, const QVariant& value);

// The text trimmed, then every CR and LF inside it replaced by a blank.
QString CleanField(const QString& text);
// Every CR and LF replaced by a blank, nothing trimmed.
QString RemoveLineBreaks(const QString& text);
// Empties pieces, then appends the trimmed text before each delimiter; what follows the last
// delimiter is dropped.
void SplitFields(QChar delimiter, QStringView text, QStringList& pieces);
