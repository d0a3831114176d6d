#pragma once

#include "core/VideoRecord.h"
#include "core/summary/KeywordSummary.h"

#include <QDate>

#include <QString>
#include <QStringList>

#include <cmath>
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

// Five keywords of three rows with markup, quotes, a control character and text beyond the BMP in
// them (dates "1/5/24" to "1/19/24", en_US), and one keyword whose date does not read.
inline std::vector<KeywordSummary> TrickyKeywords(const QDate& asOf)
{
    QStringList rows;
    const QStringList keywords{"<b>bold</b> & co", "say \"hi\"", QString::fromUtf8("日本 café 😀"),
                               QStringLiteral("bell\x07here"), "plain"};
    for (int i = 0; i < keywords.size(); ++i) {
        for (int j = 0; j < 3; ++j)
            rows.append(QStringLiteral("%1|%2|5|1|%3|N|1/%4/24|%5")
                            .arg(keywords[i])
                            .arg((i + 1) * (j + 2) * 700)
                            .arg(j <= i % 2 ? "Y" : "N")
                            .arg(5 + j * 7)
                            .arg(qint64(std::pow(10, i + 2))));
    }
    rows.append("undated|10|0|0|N|N||0");
    return SummarizeKeywords(CellRows(rows), asOf);
}
