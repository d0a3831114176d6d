#pragma once

#include "uYouTubeData.h"

#include <QString>
#include <QStringList>

#include <vector>

// Rows written one per text as "keyword|views|likes|comments|in title|in description|uploaded|
// results": the cell texts as the table shows them.
inline std::vector<RowCells> CellRows(const QStringList& rows)
{
    std::vector<RowCells> cells;
    for (const QString& row : rows) {
        const QStringList fields = row.split(u'|');
        Q_ASSERT(fields.size() == 8);
        RowCells made;
        made[ColumnRank] = QString::number(cells.size() + 1);
        made[ColumnKeyword] = fields[0];
        made[ColumnLink] = QStringLiteral("View");
        made[ColumnTitle] = QStringLiteral("title");
        made[ColumnViews] = fields[1];
        made[ColumnLikes] = fields[2];
        made[ColumnComments] = fields[3];
        made[ColumnInTitle] = fields[4];
        made[ColumnInDescription] = fields[5];
        made[ColumnUploaded] = fields[6];
        made[ColumnResults] = fields[7];
        cells.push_back(made);
    }
    return cells;
}
