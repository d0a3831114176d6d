#pragma once

#include "core/VideoRecord.h"
#include "core/files/ProjectFile.h"
#include "core/table/ResultsModel.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Row lines in test data write U+0001 as "|", which no test text holds.
inline QByteArray Soh(QByteArray text)
{
    return text.replace('|', '\x01');
}

// The text in UTF-16 with its byte-order mark.
inline QByteArray Utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

// A record with the fields the table shows and the id; every other field empty or zero.
inline std::unique_ptr<VideoRecord> MakeRecord(int rank, const QString& keyword, const QString& id,
                                               const QString& title, int64_t views = 0,
                                               const QString& description = {})
{
    auto record = std::make_unique<VideoRecord>();
    record->rank = rank;
    record->keyword = keyword;
    record->id = id;
    record->title = title;
    record->viewCount = views;
    record->description = description;
    return record;
}

// The field values of a record as the project file stores them, for comparing records.
inline QStringList StoredValues(const VideoRecord& r)
{
    QStringList values;
    for (int i = 0; i < StoredFieldCount; ++i)
        values.append(StoredFieldValue(r, i).toString());
    return values;
}
