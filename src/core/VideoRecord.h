#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// One found video. Several fields are never filled by a search: they are carried so that
// project files keep their fixed shape.
struct VideoRecord
{
    QString id;
    QString uploaded;
    QString updated;
    QString uploader;
    QString category;
    QString title;
    QString description;
    QString tags;
    QString thumbnailWidth;
    QString thumbnailHeight;
    int32_t duration = 0;
    QString aspectRatio;
    double rating = 0.0;
    QString likeCount;
    int32_t ratingCount = 0;
    // The counts are 64-bit: many videos have more than 2147483647 views.
    int64_t viewCount = 0;
    int64_t favoriteCount = 0;
    int64_t commentCount = 0;
    QString keyword;
    int32_t totalResults = 0;
    int32_t rank = 0;
};

// What a row found by a run carries beside its record, from the video's details: values the
// record has no field for, never written to a project file (whose fields stay as they are). Rows
// read from a project file have none of them.
struct RowExtras
{
    QString channelId;    // empty when unknown
    QString channelTitle; // empty when unknown
    // The video's tags one by one (empty when it has none); absent when unknown.
    std::optional<QStringList> tags;
    // The video's length; absent when unknown or not readable.
    std::optional<int64_t> durationSeconds;
    // The moment the video was published as the answer gave it (UTC); invalid when unknown. The
    // Uploaded text is only its day in the writer's locale, which another locale may not read.
    QDateTime published;

    bool IsEmpty() const
    {
        return channelId.isEmpty() && channelTitle.isEmpty() && !tags && !durationSeconds &&
               !published.isValid();
    }
    bool operator==(const RowExtras& other) const = default;
};

// The columns of the results table, in order.
enum ResultColumn : int
{
    ColumnRank = 0,
    ColumnKeyword,
    ColumnLink,
    ColumnTitle,
    ColumnInTitle,
    ColumnInDescription,
    ColumnUploaded,
    ColumnViews,
    ColumnLikes,
    ColumnComments,
    ColumnResults,
};
constexpr int ResultColumnCount = 11;
// A row has a caption (column 0) and this many sub-items (columns 1 to 10).
constexpr int SubItemCount = ResultColumnCount - 1;

enum class ColumnAlignment
{
    Left,
    Centre,
    Right
};

struct ResultColumnInfo
{
    const char* caption;
    int width;
    ColumnAlignment alignment;
};

const std::array<ResultColumnInfo, ResultColumnCount>& ResultColumns();

// The cell texts of one row: caption first, then the ten sub-items.
using RowCells = std::array<QString, ResultColumnCount>;
RowCells BuildRowCells(const VideoRecord& item);

// Lower-cases the ASCII letters A to Z only; every other character stays.
QString AsciiLower(const QString& text);

// Trims every character whose code is U+0020 or below from both ends, and nothing else.
QString TrimControl(const QString& text);
QStringView TrimControl(QStringView text);

// "Y" when the keyword occurs in the text, comparing with ASCII-only case folding; an empty
// keyword gives "N".
QString OccursText(const QString& keyword, const QString& text);
