/*
 * Answers every read of the kept history and deletes runs, sending each statement through the
 * shared database's Execute; a failure there gives nothing. Run lists come from ReadRuns, which
 * first marks the runs of vanished programs interrupted, so FindRun, DeleteRun and ResumePointOf
 * all see current states. LoadRun and KeptRows fill publication moments missing from older rows
 * through AddKeptMoments, which parses the run's kept search responses. ResumePointOf combines the
 * run's recorded continuation point, its searches, their further pages and the ranks of rows
 * already kept. Several readers check IsOpen after stepping through their results, so a failure
 * met while reading gives nothing instead of a partial answer.
 */
#include "core/history/RunQueries.h"

#include "core/files/ProjectFile.h"
#include "core/history/HistoryColumns.h"
#include "core/history/HistoryDatabase.h"
#include "core/history/RunOwners.h"
#include "core/platform/DateTimeConversion.h"
#include "core/platform/JsonReader.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>

namespace {

// The publication moment (UTC) of each video of the kept search responses, by video id.
QHash<QString, QDateTime> MomentsOfSearches(const std::vector<KeptSearch>& searches)
{
    // Bodies are visited in the order given, and KeptSearches orders them by line; when a video
    // appears in several, the first moment found wins.
    QHash<QString, QDateTime> moments;
    for (const KeptSearch& search : searches) {
        const JsonValue document = ParseJson(search.body);
        const JsonValue* items = document.Member(u"items");
        // A body without an items array adds nothing.
        if (!items || !items->IsArray())
            continue;
        for (int i = 0; i < items->Count(); ++i) {
            const JsonValue* item = items->At(i);
            const JsonValue* id = item->Member(u"id");
            const JsonValue* videoId = id ? id->Member(u"videoId") : nullptr;
            const JsonValue* snippet = item->Member(u"snippet");
            const JsonValue* published = snippet ? snippet->Member(u"publishedAt") : nullptr;
            // An item lacking id.videoId or snippet.publishedAt, or whose time does not parse, is
            // skipped; a parsed time is turned from local time back to UTC.
            QDateTime moment;
            if (videoId && published && XmlDateTimeToLocal(published->Text(), moment) &&
                !moments.contains(videoId->Text()))
                moments.insert(videoId->Text(), moment.toUTC());
        }
    }
    return moments;
}

} // namespace

// where is spliced in as SQL text with value as its single bound parameter, or none when value is
// invalid; the options columns follow the eight fixed ones, in the order OptionsColumns gives.
QList<RunSummary> RunQueries::ReadRuns(const QString& where, const QVariant& value)
{
    QList<RunSummary> runs;
    // Done on every read of runs, so a run whose program ended after the store opened is never
    // listed as running.
    MarkInterruptedRuns(m_database);
    QSqlQuery query;
    if (!m_database.Execute(query,
                            QStringLiteral("SELECT r.id, r.started, r.ended, r.source, "
                                           "r.keyword_lines, r.state, r.message, (SELECT "
                                           "COUNT(*) FROM rows w WHERE w.run = r.id), %2 FROM "
                                           "runs r %1 ORDER BY r.id DESC")
                                .arg(where, OptionsColumns()),
                            value.isValid() ? QVariantList{value} : QVariantList{}))
        return runs;
    while (query.next()) {
        RunSummary run;
        run.id = query.value(0).toLongLong();
        run.startedUtc = TimeOfText(query.value(1));
        run.endedUtc = TimeOfText(query.value(2));
        // Any source text other than cli reads as a window run.
        run.source = query.value(3).toString() == QLatin1String("cli") ? RunSource::CommandLine
                                                                       : RunSource::Window;
        run.keywordLines = LinesOfText(query.value(4).toString());
        // A state name that RunStateOfName does not know is read as interrupted.
        run.state = RunStateOfName(query.value(5).toString()).value_or(RunState::Interrupted);
        run.message = query.value(6).toString();
        run.rowCount = query.value(7).toLongLong();
        QVariantList options;
        // Options start at column 8, after id, started, ended, source, keyword lines, state,
        // message and row count.
        for (int i = 0; i < OptionsColumnCount; ++i)
            options.append(query.value(8 + i));
        run.options = OptionsOfValues(options);
        runs.append(run);
    }
    return runs;
}

QList<RunSummary> RunQueries::ListRuns()
{
    return ReadRuns(QString(), QVariant());
}

std::optional<RunSummary> RunQueries::FindRun(qint64 runId)
{
    // Only the first match is returned; an empty list, whether from an unknown id or a failure,
    // gives nothing.
    const QList<RunSummary> runs = ReadRuns(QStringLiteral("WHERE r.id = ?"), runId);
    if (runs.isEmpty())
        return std::nullopt;
    return runs.first();
}

std::optional<qint64> RunQueries::LastRunId()
{
    QSqlQuery query;
    // MAX over an empty runs table still gives one row holding NULL, so the null check is what
    // gives nothing there.
    if (!m_database.Execute(query, QStringLiteral("SELECT MAX(id) FROM runs")) || !query.next() ||
        query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<LoadedRun> RunQueries::LoadRun(qint64 runId)
{
    QSqlQuery run;
    if (!m_database.Execute(run, QStringLiteral("SELECT keyword_lines FROM runs WHERE id = ?"),
                            {runId}) ||
        !run.next())
        return std::nullopt;
    LoadedRun loaded;
    loaded.keywordLines = LinesOfText(run.value(0).toString());

    QSqlQuery rows;
    // Each row's columns come as the stored fields, then the extras, in the order the two index
    // loops below rely on.
    if (!m_database.Execute(rows,
                            QStringLiteral("SELECT %1, %2 FROM rows WHERE run = ? ORDER BY "
                                           "position")
                                .arg(FieldColumns(), ExtrasColumns()),
                            {runId}))
        return std::nullopt;
    QVariantList extrasValues;
    while (rows.next()) {
        VideoRecord& record = loaded.rows.emplace_back();
        for (int i = 0; i < StoredFieldCount; ++i)
            SetStoredFieldValue(record, i, rows.value(i));
        extrasValues.clear();
        for (int i = 0; i < ExtrasColumnCount; ++i)
            extrasValues.append(rows.value(StoredFieldCount + i));
        loaded.extras.push_back(ExtrasOfValues(extrasValues));
    }

    // The rows statement is finished before the channel and search queries run.
    rows.finish();
    std::optional<ChannelSizes> sizes = KeptChannelSizes(runId);
    // A failure in either gives nothing, even though the rows were read; AddKeptMoments only fills
    // extras still lacking a moment.
    if (!sizes || !AddKeptMoments(runId, loaded.rows, loaded.extras))
        return std::nullopt;
    loaded.channelSizes = std::move(*sizes);
    return loaded;
}

std::optional<ChannelSizes> RunQueries::KeptChannelSizes(qint64 runId)
{
    QSqlQuery channels;
    if (!m_database.Execute(channels,
                            QStringLiteral("SELECT channel_id, subscribers FROM channels WHERE "
                                           "run = ?"),
                            {runId}))
        return std::nullopt;
    ChannelSizes sizes;
    while (channels.next()) {
        // A channel whose count is NULL is kept with an empty count rather than left out.
        sizes.insert(channels.value(0).toString(),
                     channels.value(1).isNull()
                         ? std::nullopt
                         : std::optional<int64_t>(channels.value(1).toLongLong()));
    }
    if (!m_database.IsOpen())
        return std::nullopt;
    return sizes;
}

bool RunQueries::AddKeptMoments(qint64 runId, const std::vector<VideoRecord>& records,
                                std::vector<RowExtras>& extras)
{
    // When every row already has its moment, or there are no rows, the search responses are
    // neither read nor parsed.
    if (std::all_of(extras.begin(), extras.end(),
                    [](const RowExtras& row) { return row.published.isValid(); }))
        return true;
    const std::optional<std::vector<KeptSearch>> searches = KeptSearches(runId, {});
    if (!searches)
        return false;
    const QHash<QString, QDateTime> moments = MomentsOfSearches(*searches);
    // records and extras are parallel by index; a row whose id no kept search mentions gets an
    // invalid moment from QHash::value and stays without one.
    for (size_t i = 0; i < extras.size() && i < records.size(); ++i) {
        if (!extras[i].published.isValid())
            extras[i].published = moments.value(records[i].id);
    }
    return true;
}

QDate RunQueries::FetchDay(qint64 runId)
{
    // The largest time text is the latest.
    QSqlQuery query;
    // For a run without rows MAX gives NULL and COALESCE falls back to the run's start; an unknown
    // id gives no result row and so an invalid date.
    if (!m_database.Execute(query,
                            QStringLiteral("SELECT COALESCE((SELECT MAX(arrived) FROM rows WHERE "
                                           "run = r.id), r.started) FROM runs r WHERE r.id = ?"),
                            {runId}) ||
        !query.next())
        return {};
    // The date is local: a row arriving at 23:30 UTC gives the next day in a zone two hours ahead
    // of UTC.
    return TimeOfText(query.value(0)).toLocalTime().date();
}

DeleteResult RunQueries::DeleteRun(qint64 runId)
{
    // FindRun gives nothing both on failure and for an unknown id; IsOpen tells the two apart.
    const std::optional<RunSummary> run = FindRun(runId);
    if (!m_database.IsOpen())
        return DeleteResult::Failed;
    if (!run)
        return DeleteResult::NotFound;
    if (run->state == RunState::Running)
        return DeleteResult::Running;
    QSqlQuery query;
    // The state is checked again in the statement, so a run that became running after FindRun is
    // not deleted; then no row is affected and Running is reported.
    if (!m_database.Execute(
            query, QStringLiteral("DELETE FROM runs WHERE id = ? AND state != 'running'"), {runId}))
        return DeleteResult::Failed;
    return query.numRowsAffected() == 1 ? DeleteResult::Deleted : DeleteResult::Running;
}

qint64 RunQueries::PruneOlderThan(int days)
{
    if (!m_database.IsOpen())
        return -1;
    // With days 30 the cutoff is the moment 30 days before now, in UTC; times are compared as
    // their texts.
    const QString cutoff = TimeText(QDateTime::currentDateTimeUtc().addDays(-days));
    // Written so that SQLite walks the time index, not every row.
    const QString notRunning = QStringLiteral("run NOT IN (SELECT id FROM runs WHERE state = "
                                              "'running')");
    // BEGIN IMMEDIATE takes the write lock before the first delete, so the four deletes are
    // committed together.
    if (!m_database.Run(QStringLiteral("BEGIN IMMEDIATE")))
        return -1;
    QSqlQuery runs;
    if (!m_database.Execute(
            runs, QStringLiteral("DELETE FROM runs WHERE started < ? AND state != 'running'"),
            {cutoff}))
        return -1;
    // Only runs deleted whole are counted, not the rows, requests or channel sizes the later
    // statements delete.
    const qint64 deleted = runs.numRowsAffected();
    for (const QString& statement : {
             // Rows, requests and channel sizes older than the cutoff also go, unless their run is
             // running.
             QStringLiteral("DELETE FROM rows WHERE arrived < ? AND %1").arg(notRunning),
             QStringLiteral("DELETE FROM requests WHERE sent < ? AND %1").arg(notRunning),
             QStringLiteral("DELETE FROM channels WHERE arrived < ? AND %1").arg(notRunning),
         }) {
        QSqlQuery query;
        if (!m_database.Execute(query, statement, {cutoff}))
            return -1;
    }
    if (!m_database.Run(QStringLiteral("COMMIT")))
        return -1;
    return deleted;
}

std::optional<ResumePoint> RunQueries::ResumePointOf(qint64 runId)
{
    // FindRun also marks the runs of vanished programs interrupted before the resume point is
    // read.
    const std::optional<RunSummary> run = FindRun(runId);
    if (!run)
        return std::nullopt;

    ResumePoint point;
    QSqlQuery next;
    if (!m_database.Execute(next,
                            QStringLiteral("SELECT next_line, next_number FROM runs WHERE id = ?"),
                            {runId}) ||
        !next.next())
        return std::nullopt;
    if (!next.value(0).isNull()) {
        // A run that ended told where a continuation starts.
        point.lineIndex = next.value(0).toLongLong();
        point.runningNumber = next.value(1).toInt();
    } else {
        // Cut off: the last line started is not known to be handled to its end.
        QSqlQuery last;
        if (!m_database.Execute(last,
                                QStringLiteral("SELECT line, number_before FROM searches WHERE "
                                               "run = ? ORDER BY line DESC LIMIT 1"),
                                {runId}))
            return std::nullopt;
        if (last.next()) {
            point.lineIndex = last.value(0).toLongLong();
            point.runningNumber = last.value(1).toInt();
        }
    }

    QSqlQuery search;
    if (!m_database.Execute(search,
                            QStringLiteral("SELECT number_before, status, body FROM searches "
                                           "WHERE run = ? AND line = ?"),
                            {runId, qint64(point.lineIndex)}))
        return std::nullopt;
    if (search.next()) {
        // The search's own number before replaces the one found above, so for an ended run whose
        // next line was already searched, the kept search decides.
        point.runningNumber = search.value(0).toInt();
        // Only a body answered with 200 is reused; any other status leaves the line's search to be
        // asked again.
        if (search.value(1).toInt() == 200 && !search.value(2).isNull())
            point.searchBody = search.value(2).toByteArray();
    }
    search.finish();

    // A search sent ahead before the run ended (at a failure) is kept as its line's.
    QSqlQuery later;
    if (!m_database.Execute(later,
                            QStringLiteral("SELECT line, body FROM searches WHERE run = ? AND "
                                           "line > ? AND status = 200 AND body IS NOT NULL"),
                            {runId, qint64(point.lineIndex)}))
        return std::nullopt;
    // Keyed by line, and holding only searches answered 200 with a body.
    while (later.next())
        point.laterSearchBodies.insert(later.value(0).toLongLong(), later.value(1).toByteArray());

    if (point.searchBody) {
        // The further pages kept in a row from the second: the first gap is asked again.
        QSqlQuery pages;
        if (!m_database.Execute(pages,
                                QStringLiteral("SELECT page, status, body FROM search_pages WHERE "
                                               "run = ? AND line = ? ORDER BY page"),
                                {runId, qint64(point.lineIndex)}))
            return std::nullopt;
        while (pages.next()) {
            // Pages are taken only while they run 2, 3, 4 without a gap and each got 200 with a
            // body: kept pages 2, 3 and 5 give two pages, and page 4 is asked again.
            if (pages.value(0).toInt() != point.laterPages.size() + 2 ||
                pages.value(1).toInt() != 200 || pages.value(2).isNull())
                break;
            point.laterPages.append(pages.value(2).toByteArray());
        }
    }

    if (point.searchBody) {
        // Rows of later lines do not exist yet, so every row numbered after the line's start
        // is one of its own.
        QSqlQuery ranks;
        if (!m_database.Execute(
                ranks,
                QStringLiteral(
                    "SELECT \"rank\", channel_id FROM rows WHERE run = ? AND \"rank\" > ?"),
                {runId, point.runningNumber}))
            return std::nullopt;
        while (ranks.next()) {
            const int32_t rank = ranks.value(0).toInt();
            point.storedRanks.insert(rank);
            if (const QString channel = ranks.value(1).toString(); !channel.isEmpty())
                point.storedChannelIds.insert(rank, channel);
        }
    }
    return point;
}

std::optional<std::vector<KeptSearch>> RunQueries::KeptSearches(qint64 runId,
                                                                const QList<qsizetype>& lines)
{
    // The CASE gives a NULL body, read as empty, for a search that did not get 200, so such
    // searches are still listed with their line and number before.
    QString statement = QStringLiteral("SELECT line, number_before, CASE WHEN status = 200 THEN "
                                       "body END FROM searches WHERE run = ?");
    QVariantList values{runId};
    // Each line gets its own placeholder and bound value, so no line is spliced into the SQL; an
    // empty list reads every line.
    if (!lines.isEmpty()) {
        QStringList marks;
        for (qsizetype line : lines) {
            marks.append(QStringLiteral("?"));
            values.append(qint64(line));
        }
        statement += QStringLiteral(" AND line IN (%1)").arg(marks.join(QLatin1String(", ")));
    }
    statement += QStringLiteral(" ORDER BY line");
    QSqlQuery query;
    if (!m_database.Execute(query, statement, values))
        return std::nullopt;
    std::vector<KeptSearch> searches;
    while (query.next()) {
        KeptSearch& search = searches.emplace_back();
        search.line = query.value(0).toLongLong();
        search.numberBefore = query.value(1).toInt();
        search.body = query.value(2).toByteArray();
    }
    if (!m_database.IsOpen())
        return std::nullopt;
    return searches;
}

std::optional<std::vector<KeptRow>> RunQueries::KeptRows(qint64 runId, const QString& keyword)
{
    // Only the fields tracking reads: reading every field of every row costs several times more.
    static const QList<int> fields = [] {
        const QList<QLatin1String> names{QLatin1String("id"),      QLatin1String("uploaded"),
                                         QLatin1String("title"),   QLatin1String("viewCount"),
                                         QLatin1String("keyword"), QLatin1String("totalResults"),
                                         QLatin1String("rank")};
        QList<int> indexes;
        for (int i = 0; i < StoredFieldCount; ++i) {
            if (names.contains(QLatin1String(StoredFieldName(i))))
                indexes.append(i);
        }
        return indexes;
    }();
    QStringList columns;
    for (int field : fields)
        columns.append(QStringLiteral("\"%1\"").arg(QLatin1String(StoredFieldName(field))));
    // Column 0 is arrived, then one column per chosen field, then channel id, channel title and
    // published, which the index arithmetic below follows.
    QString statement = QStringLiteral("SELECT arrived, %1, channel_id, channel_title, published "
                                       "FROM rows WHERE run = ?")
                            .arg(columns.join(QLatin1String(", ")));
    QVariantList values{runId};
    // An empty keyword reads every row; otherwise only rows whose keyword matches exactly are
    // read.
    if (!keyword.isEmpty()) {
        statement += QStringLiteral(" AND keyword = ?");
        values.append(keyword);
    }
    statement += QStringLiteral(" ORDER BY position");
    QSqlQuery query;
    if (!m_database.Execute(query, statement, values))
        return std::nullopt;
    std::vector<KeptRow> rows;
    while (query.next()) {
        KeptRow& row = rows.emplace_back();
        row.arrivedUtc = TimeOfText(query.value(0));
        for (qsizetype i = 0; i < fields.size(); ++i)
            SetStoredFieldValue(row.record, fields[i], query.value(int(1 + i)));
        row.extras.channelId = query.value(int(1 + fields.size())).toString();
        row.extras.channelTitle = query.value(int(2 + fields.size())).toString();
        row.extras.published = TimeOfText(query.value(int(3 + fields.size())));
    }
    query.finish();
    if (!m_database.IsOpen())
        return std::nullopt;
    std::vector<VideoRecord> records;
    std::vector<RowExtras> extras;
    // Only when some row lacks its moment are the rows split into the parallel vectors
    // AddKeptMoments takes, with the moments it finds copied back by index.
    if (std::any_of(rows.begin(), rows.end(),
                    [](const KeptRow& row) { return !row.extras.published.isValid(); })) {
        for (const KeptRow& row : rows) {
            records.push_back(row.record);
            extras.push_back(row.extras);
        }
        if (!AddKeptMoments(runId, records, extras))
            return std::nullopt;
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].extras.published = extras[i].published;
    }
    return rows;
}
