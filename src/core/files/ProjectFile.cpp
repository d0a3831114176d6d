/*
 * Saves and loads a project file made of a keyword-count line, the keyword lines, a row-count
 * line, and then one line per result row holding 20 fields, each followed by U+0001. The
 * StoredFields table drives the row writer, the loader and the indexed field accessors through
 * pointers to members, and the one member that is set decides whether a field is text, 32-bit or
 * 64-bit. Loading checks the shape as it goes and throws UserError (NotAValidInteger or "List
 * index out of bounds"). Rows enter the model through AddResultRow, which takes each record's
 * ownership.
 */
#include "core/files/ProjectFile.h"

#include "core/NumberText.h"
#include "core/UserError.h"
#include "core/VideoRecord.h"
#include "core/table/ResultsModel.h"

#include <QIODevice>

#include <array>
#include <memory>

namespace {

// One of the 20 stored record fields: exactly one of the three members is set.
struct StoredField
{
    const char* name;
    QString VideoRecord::*text = nullptr;
    int32_t VideoRecord::*integer = nullptr;
    int64_t VideoRecord::*count = nullptr;
};

// These three builders each set exactly one pointer. The code everywhere tests text, then integer,
// and otherwise treats the field as a count.
constexpr StoredField Text(const char* name, QString VideoRecord::*field)
{
    return {name, field, nullptr, nullptr};
}

constexpr StoredField Integer(const char* name, int32_t VideoRecord::*field)
{
    return {name, nullptr, field, nullptr};
}

constexpr StoredField Count(const char* name, int64_t VideoRecord::*field)
{
    return {name, nullptr, nullptr, field};
}

// The fields of a row line, in order. `rating` is not stored.
constexpr std::array<StoredField, StoredFieldCount> StoredFields{{
    Text("id", &VideoRecord::id),
    Text("uploaded", &VideoRecord::uploaded),
    Text("updated", &VideoRecord::updated),
    Text("uploader", &VideoRecord::uploader),
    Text("category", &VideoRecord::category),
    Text("title", &VideoRecord::title),
    Text("description", &VideoRecord::description),
    Text("tags", &VideoRecord::tags),
    Text("thumb_sq", &VideoRecord::thumbnailWidth),
    Text("thumb_hq", &VideoRecord::thumbnailHeight),
    Integer("duration", &VideoRecord::duration),
    Text("aspectRatio", &VideoRecord::aspectRatio),
    Text("likeCount", &VideoRecord::likeCount),
    Integer("ratingCount", &VideoRecord::ratingCount),
    Count("viewCount", &VideoRecord::viewCount),
    Count("favoriteCount", &VideoRecord::favoriteCount),
    Count("commentCount", &VideoRecord::commentCount),
    Text("keyword", &VideoRecord::keyword),
    Integer("totalResults", &VideoRecord::totalResults),
    Integer("rank", &VideoRecord::rank),
}};

// The delimiter follows every field, the last one too, so each row line ends with it.
constexpr char16_t FieldDelimiter = u'\x01';

// Appends the text trimmed, with every character that would break the file's lines or fields
// written as a blank: CR and LF (the cleaning every text field gets), and also U+0000, which ends
// the text for the reader, and U+0001, which the reader splits at.
void AppendWritable(QString& line, QStringView text)
{
    // Trimming removes codes up to U+0020 at the ends, NUL and U+0001 among them. Only the inner
    // ones reach the loop below.
    const QStringView trimmed = TrimControl(text);
    const qsizetype start = line.size();
    line.append(trimmed);
    // Only the newly appended part, from start onward, is rewritten, so the fields already in the
    // line stay as they are.
    char16_t* data = reinterpret_cast<char16_t*>(line.data());
    for (qsizetype i = start; i < line.size(); ++i) {
        const char16_t c = data[i];
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == FieldDelimiter)
            data[i] = u' ';
    }
}

QString RowLine(const ResultRow& row)
{
    const VideoRecord& record = *row.record;
    QString line;
    line.reserve(record.description.size() + record.title.size() + record.tags.size() + 256);
    for (const StoredField& field : StoredFields) {
        if (field.text)
            AppendWritable(line, record.*field.text);
        else if (field.integer)
            line.append(QString::number(record.*field.integer));
        else
            line.append(QString::number(record.*field.count));
        // Because the last field also gets a delimiter, SplitFields, which keeps only pieces
        // closed by a delimiter, reads back all 20.
        line.append(QChar(FieldDelimiter));
    }
    return line;
}

void WriteProject(const QStringList& keywordLines, const ResultsModel& model, QIODevice& device)
{
    TextLineWriter writer(device);
    writer.WriteLine(QString::number(keywordLines.size()));
    QString line;
    for (const QString& keyword : keywordLines) {
        // resize(0) empties the line but keeps its buffer for the next keyword.
        line.resize(0);
        AppendWritable(line, keyword);
        writer.WriteLine(line);
    }
    writer.WriteLine(QString::number(model.RowCount()));
    for (int i = 0; i < model.RowCount(); ++i)
        writer.WriteLine(RowLine(model.Row(i)));
    writer.Finish();
}

UserError OutOfBounds(qint64 index)
{
    return UserError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

void SaveProject(const QStringList& keywordLines, const ResultsModel& model, QIODevice& device)
{
    WriteProject(keywordLines, model, device);
}

void SaveProject(const QStringList& keywordLines, const ResultsModel& model,
                 const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteProject(keywordLines, model, device); });
}

TextLines ReadProjectFile(const QString& fileName)
{
    return ReadTextFile(fileName);
}

void LoadProject(const TextLines& lines, QStringList& keywordLines, ResultsModel& model)
{
    const qint64 count = lines.Count();
    // An empty file loads nothing and raises no error.
    if (count == 0)
        return;

    // Line 1 is read as it stands, not trimmed.
    int32_t keywordCount = 0;
    const QString first = lines.Line(0);
    if (!ReadDecimalInt(first, keywordCount))
        throw NotAValidInteger(first);
    // For a count of zero or below, this loop does not run.
    for (qint64 i = 1; i <= keywordCount; ++i) {
        // A count larger than the lines that follow throws with the first missing index.
        if (i >= count)
            throw OutOfBounds(i);
        keywordLines.append(TrimControl(lines.Line(i)));
    }

    // Drop the count line and the keyword lines (for a negative count, no keyword line was
    // read), then the row-count line, which is never read.
    qint64 next = keywordCount >= 0 ? qint64(keywordCount) + 1 : 0;
    // A file that ends at or before the row-count line throws with index 0.
    if (next >= count)
        throw OutOfBounds(0);
    ++next;

    QStringList pieces;
    for (; next < count; ++next) {
        SplitFields(QChar(FieldDelimiter), lines.Line(next), pieces);
        auto record = std::make_unique<VideoRecord>();
        // Fewer than 20 pieces throws with the first missing index, while pieces beyond the 20th
        // are ignored.
        for (qsizetype j = 0; j < qsizetype(StoredFields.size()); ++j) {
            if (j >= pieces.size())
                throw OutOfBounds(j);
            const StoredField& field = StoredFields[size_t(j)];
            bool valid = true;
            // Only text pieces are moved out, so the piece named by NotAValidInteger is still
            // intact.
            if (field.text)
                (*record).*field.text = std::move(pieces[j]);
            else if (field.integer)
                valid = ReadDecimalInt(pieces[j], (*record).*field.integer);
            else
                valid = ReadDecimalInt64(pieces[j], (*record).*field.count);
            if (!valid)
                throw NotAValidInteger(pieces[j]);
        }
        // Rows and keyword lines added before a later line throws stay in the model and the list,
        // and the unique_ptr frees a half-read record.
        model.AddResultRow(std::move(record));
    }
}

void LoadProject(const QString& fileName, QStringList& keywordLines, ResultsModel& model)
{
    const TextLines lines = ReadProjectFile(fileName);
    LoadProject(lines, keywordLines, model);
}

const char* StoredFieldName(int index)
{
    // index must lie in 0 to StoredFieldCount - 1, because the array is read unchecked.
    return StoredFields[size_t(index)].name;
}

bool StoredFieldIsInteger(int index)
{
    // Both 32-bit and 64-bit fields count as integers.
    return StoredFields[size_t(index)].text == nullptr;
}

QVariant StoredFieldValue(const VideoRecord& record, int index)
{
    const StoredField& field = StoredFields[size_t(index)];
    if (field.text)
        return record.*field.text;
    // Both integer kinds come back widened to qint64.
    if (field.integer)
        return qint64(record.*field.integer);
    return qint64(record.*field.count);
}

void SetStoredFieldValue(VideoRecord& record, int index, const QVariant& value)
{
    const StoredField& field = StoredFields[size_t(index)];
    if (field.text)
        record.*field.text = value.toString();
    else if (field.integer)
        record.*field.integer = int32_t(value.toLongLong());
    else
        record.*field.count = value.toLongLong();
}

QString RemoveLineBreaks(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        // Each CR and each LF becomes one blank, so "a\r\nb" gives "a  b".
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return result;
}

QString CleanField(const QString& text)
{
    // The ends are trimmed first, so only inner line breaks become blanks.
    return RemoveLineBreaks(TrimControl(text));
}

void SplitFields(QChar delimiter, QStringView text, QStringList& pieces)
{
    // Only pieces closed by a delimiter are kept, and each one is trimmed: "a\x01b" gives just
    // "a", and a text without a delimiter gives none.
    pieces.clear();
    qsizetype begin = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, begin);
        if (at < 0)
            break;
        pieces.append(TrimControl(text.mid(begin, at - begin)).toString());
        begin = at + 1;
    }
}
