#pragma once

#include "core/VideoRecord.h"
#include "core/history/HistoryStore.h"
#include "core/platform/LocaleFacts.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// Hand-made histories for tracking: runs written through the store as a run writes them (the
// keyword started, its search response kept, its rows), then moved to the times a test needs.

struct HandVideo
{
    QString id;
    QString channelId;
    qint64 views = 0;
    int ageDays = 10; // at the run's time
};

struct HandKeyword
{
    QString keyword;
    // In their places in the search response, from 1.
    std::vector<HandVideo> videos;
};

// When a video of the run started at started was published: ageDays before.
inline QDateTime HandPublished(const QDateTime& started, const HandVideo& video)
{
    return started.toUTC().addDays(-video.ageDays);
}

// A search response body whose elements carry their channel and publication moment in their
// snippet, as the API's do.
inline QByteArray HandSearchBody(const HandKeyword& keyword, const QDateTime& started)
{
    QByteArray items;
    for (const HandVideo& video : keyword.videos) {
        if (!items.isEmpty())
            items += ',';
        items += R"({"kind":"youtube#searchResult","id":{"kind":"youtube#video","videoId":")" +
                 video.id.toUtf8() + R"("},"snippet":{"publishedAt":")" +
                 HandPublished(started, video).toString(Qt::ISODate).toUtf8() +
                 R"(","channelId":")" + video.channelId.toUtf8() +
                 R"(","channelTitle":"Title of )" + video.channelId.toUtf8() + R"("}})";
    }
    return R"({"pageInfo":{"totalResults":5000},"items":[)" + items + "]}";
}

// Writes a completed run started at started (UTC) whose rows arrived one minute later. withExtras:
// rows carry their channel and publication moment as runs do now; false: as runs kept before rows
// carried them (both only in the kept search response). sizes: what its channels requests gave.
// The Uploaded texts are in the locale of the moment. The run's id.
inline qint64 WriteHandRun(HistoryStore& store, const QDateTime& started,
                           const std::vector<HandKeyword>& keywords, bool withExtras = true,
                           const ChannelSizes& sizes = {})
{
    QStringList lines;
    for (const HandKeyword& keyword : keywords)
        lines.append(keyword.keyword);
    const qint64 run = store.BeginRun(RunSource::CommandLine, lines, QStringLiteral("0123"));
    int32_t number = 0;
    for (qsizetype line = 0; line < qsizetype(keywords.size()); ++line) {
        const HandKeyword& keyword = keywords[size_t(line)];
        store.RecordKeywordStarting(run, line, number);
        store.RecordRequest(run, RequestKind::Search, keyword.keyword, 200,
                            HandSearchBody(keyword, started), 5, QStringLiteral("0123"));
        for (const HandVideo& video : keyword.videos) {
            VideoRecord record;
            record.id = video.id;
            record.keyword = keyword.keyword;
            record.title = QStringLiteral("Video ") + video.id;
            record.uploaded = ShortDateText(started.toLocalTime().date().addDays(-video.ageDays));
            record.viewCount = video.views;
            record.likeCount = QStringLiteral("0");
            record.totalResults = 5000;
            record.rank = ++number;
            RowExtras extras;
            if (withExtras) {
                extras.channelId = video.channelId;
                extras.channelTitle = QStringLiteral("Title of ") + video.channelId;
                extras.published = HandPublished(started, video);
            }
            store.RecordRow(run, record, extras);
        }
    }
    store.RecordChannelSizes(run, sizes);
    store.FinishRun(run, RunState::Completed, QString(), lines.size(), number);

    // The times: the store writes the present.
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand-made-times"));
        database.setDatabaseName(store.FileName());
        if (database.open()) {
            const auto text = [](const QDateTime& time) {
                return time.toUTC().toString(Qt::ISODateWithMs);
            };
            QSqlQuery query(database);
            query.prepare(QStringLiteral("UPDATE runs SET started = ?, ended = ? WHERE id = ?"));
            query.addBindValue(text(started));
            query.addBindValue(text(started.addSecs(120)));
            query.addBindValue(run);
            query.exec();
            query.prepare(QStringLiteral("UPDATE rows SET arrived = ? WHERE run = ?"));
            query.addBindValue(text(started.addSecs(60)));
            query.addBindValue(run);
            query.exec();
            query.finish();
            database.close();
        }
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("hand-made-times"));
    }
    return run;
}

// Two runs a week apart that the tests of the comparison share.
// The older run, kept before rows carried their channel: "mine" twice in espresso, x1 under
// latte art.
inline std::vector<HandKeyword> HandOlderKeywords()
{
    return {
        {QStringLiteral("espresso"),
         {{"v1", "chA", 1000, 10},
          {"v2", "mine", 500, 20},
          {"v3", "chB", 300, 30},
          {"v4", "chC", 200, 40},
          {"v5", "mine", 100, 50}}},
        {QStringLiteral("latte art"), {{"l1", "chA", 900, 9}, {"x1", "chD", 90, 3}}},
        {QStringLiteral("only old"), {{"o1", "chA", 10, 1}}},
    };
}

// The newer run, in another order: v3 up, v1 and v2 down (v2's views went down), v6 new, x1
// moved from latte art to espresso, v4 and v5 dropped; latte art without "mine".
inline std::vector<HandKeyword> HandNewerKeywords()
{
    return {
        {QStringLiteral("latte art"), {{"l1", "chA", 970, 16}}},
        {QStringLiteral("espresso"),
         {{"v3", "chB", 1000, 37},
          {"v1", "chA", 1700, 17},
          {"v2", "mine", 430, 27},
          {"v6", "chE", 50, 2},
          {"x1", "chD", 300, 10}}},
        {QStringLiteral("only new"), {{"n1", "chA", 10, 1}}},
    };
}
