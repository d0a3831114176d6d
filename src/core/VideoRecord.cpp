/*
 * Holds the results table's column layout and turns a VideoRecord into the cell texts of one row,
 * with the ASCII-only lower-casing and control-trimming helpers that the row building and the file
 * code use. ResultColumns builds its array once and hands out a reference to it. BuildRowCells
 * fills each cell by its ResultColumn index, and OccursText computes the In Title and In
 * Description cells.
 */
#include "core/VideoRecord.h"

const std::array<ResultColumnInfo, ResultColumnCount>& ResultColumns()
{
    // A function-local static is built on the first call only, so the returned reference stays
    // valid for the whole run. Callers index it by ResultColumn, so the entries must stay in the
    // enum's order.
    static const std::array<ResultColumnInfo, ResultColumnCount> columns{{
        {"#", 30, ColumnAlignment::Left},
        {"Keyword", 140, ColumnAlignment::Left},
        {"Link", 40, ColumnAlignment::Centre},
        {"Title", 252, ColumnAlignment::Left},
        {"In Title", 78, ColumnAlignment::Centre},
        {"In Description", 88, ColumnAlignment::Centre},
        {"Uploaded", 70, ColumnAlignment::Centre},
        {"Views", 80, ColumnAlignment::Right},
        {"Likes", 50, ColumnAlignment::Right},
        {"Comments", 70, ColumnAlignment::Right},
        {"Results", 80, ColumnAlignment::Right},
    }};
    return columns;
}

QString AsciiLower(const QString& text)
{
    QString result = text;
    // Only U+0041 to U+005A move up by 0x20, so "ÄB" becomes "Äb", and the result does not depend
    // on the locale.
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return result;
}

QStringView TrimControl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Both loops stop when begin meets end, so an all-blank text gives an empty view. For example,
    // "\t ab \n" gives "ab".
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString TrimControl(const QString& text)
{
    const QStringView trimmed = TrimControl(QStringView(text));
    // An untrimmed text keeps sharing its data.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString OccursText(const QString& keyword, const QString& text)
{
    // An empty keyword would match inside any text, so it is answered "N" before any search.
    if (keyword.isEmpty())
        return QStringLiteral("N");
    // Both sides are lowered the same way: keyword "Cat" in "concatenate" compares "cat" with
    // "concatenate", which gives "Y".
    const bool found = AsciiLower(text).contains(AsciiLower(keyword), Qt::CaseSensitive);
    return found ? QStringLiteral("Y") : QStringLiteral("N");
}

RowCells BuildRowCells(const VideoRecord& item)
{
    RowCells cells;
    cells[ColumnRank] = QString::number(item.rank);
    cells[ColumnKeyword] = item.keyword;
    cells[ColumnLink] = QStringLiteral("View");
    cells[ColumnTitle] = item.title;
    cells[ColumnInTitle] = OccursText(item.keyword, item.title);
    cells[ColumnInDescription] = OccursText(item.keyword, item.description);
    cells[ColumnUploaded] = item.uploaded;
    cells[ColumnViews] = QString::number(item.viewCount);
    // likeCount is already text, so it goes in as it stands, without a number conversion.
    cells[ColumnLikes] = item.likeCount;
    cells[ColumnComments] = QString::number(item.commentCount);
    cells[ColumnResults] = QString::number(item.totalResults);
    return cells;
}
