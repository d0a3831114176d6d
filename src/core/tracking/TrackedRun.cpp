/*
 * Builds a tracked run from the history alone. It picks the run's keyword lines (all of them, or
 * one keyword's), then reads that run's kept searches, rows, fetch day and channel sizes, and
 * gives nothing if any of those reads fails. Each row is placed in the kept search it came from by
 * its running number, and only rows of a keyword's first line are kept. A row takes its channel
 * from itself or, failing that, from the search response, parsed once when first needed. Every
 * kept row goes into the keyword summary, while the tracked videos are deduplicated by video id.
 */
#include "core/tracking/TrackedRun.h"

#include "core/history/HistoryStore.h"
#include "core/platform/JsonReader.h"
#include "core/search/KeywordList.h"
#include "core/summary/KeywordSummary.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Both lists hold one entry per element of the response's items array, empty where an element
// lacks the field, so index i is element i and place i + 1.
struct SearchChannels
{
    QStringList ids;
    QStringList titles;
};

// The channel of each element of a kept search response, by index; runs kept before rows
// carried their channel have it only there.
SearchChannels ChannelsOfSearchBody(const QByteArray& body)
{
    SearchChannels channels;
    const JsonValue document = ParseJson(body);
    const JsonValue* items = document.Member(u"items");
    // A body without an items array gives empty lists, and the caller then leaves the video's
    // channel empty.
    if (!items || !items->IsArray())
        return channels;
    for (int i = 0; i < items->Count(); ++i) {
        const JsonValue* snippet = items->At(i)->Member(u"snippet");
        const JsonValue* id = snippet ? snippet->Member(u"channelId") : nullptr;
        const JsonValue* title = snippet ? snippet->Member(u"channelTitle") : nullptr;
        channels.ids.append(id ? id->Text() : QString());
        channels.titles.append(title ? title->Text() : QString());
    }
    return channels;
}

} // namespace

std::optional<int> TrackedKeyword::BestPosition(const QStringList& channelIds) const
{
    // Videos are kept sorted by place, so the first match is the lowest place. A video with an
    // empty channel id never matches, even when channelIds holds an empty string.
    for (const TrackedVideo& video : videos) {
        if (!video.channelId.isEmpty() && channelIds.contains(video.channelId))
            return video.position;
    }
    return std::nullopt;
}

const TrackedKeyword* TrackedRun::Find(const QString& keyword) const
{
    for (const TrackedKeyword& tracked : keywords) {
        if (tracked.keyword == keyword)
            return &tracked;
    }
    return nullptr;
}

std::optional<TrackedRun> LoadTrackedRun(HistoryStore& store, qint64 runId, const QString& keyword)
{
    const std::optional<RunSummary> run = store.FindRun(runId);
    if (!run)
        return std::nullopt;
    return LoadTrackedRun(store, *run, keyword);
}

std::optional<TrackedRun> LoadTrackedRun(HistoryStore& store, const RunSummary& run,
                                         const QString& keyword)
{
    const qint64 runId = run.id;
    TrackedRun tracked;
    tracked.run = run;

    // Every line of the keywords read; each keyword counts with its first line.
    QList<qsizetype> lines;
    QStringList lineKeywords; // one per line
    QStringList keywords;     // each once, in the order of their first lines
    // Lines with an empty keyword are skipped. With keyword "cat" and lines "dog", "cat", "cat",
    // lines becomes {1, 2}, lineKeywords {"cat", "cat"} and keywords {"cat"}.
    for (qsizetype i = 0; i < tracked.run.keywordLines.size(); ++i) {
        const QString lineKeyword = KeywordOfLine(tracked.run.keywordLines[i]);
        if (lineKeyword.isEmpty() || (!keyword.isEmpty() && lineKeyword != keyword))
            continue;
        lines.append(i);
        lineKeywords.append(lineKeyword);
        if (!keywords.contains(lineKeyword))
            keywords.append(lineKeyword);
    }
    // With no line to read, the run is returned without keywords and with fetchDay left unset,
    // before any history read.
    if (lines.isEmpty())
        return tracked;

    // Any failed history read makes the whole load give nothing rather than a partial run.
    std::optional<std::vector<KeptSearch>> searches = store.KeptSearches(runId, lines);
    if (!searches)
        return std::nullopt;
    std::optional<std::vector<KeptRow>> rows = store.KeptRows(runId, keyword);
    if (!rows)
        return std::nullopt;
    tracked.fetchDay = store.FetchDay(runId);
    if (!tracked.fetchDay.isValid())
        return std::nullopt;
    const std::optional<ChannelSizes> sizes = store.KeptChannelSizes(runId);
    if (!sizes)
        return std::nullopt;

    struct Search
    {
        const KeptSearch* kept = nullptr;
        bool first = false;                     // of its keyword's first line
        std::optional<SearchChannels> channels; // read when first needed
    };
    // Each keyword's searches, in the order of their lines (and so of their numbers).
    QHash<QString, std::vector<Search>> byKeyword;
    for (const KeptSearch& search : *searches) {
        const qsizetype index = lines.indexOf(search.line);
        if (index < 0)
            continue;
        const QString& lineKeyword = lineKeywords[index];
        std::vector<Search>& list = byKeyword[lineKeyword];
        // first is true only for a search of the keyword's first line: index is the slot of its
        // line in lines, compared with the slot where lineKeyword first appears.
        list.push_back(Search{&search, index == lineKeywords.indexOf(lineKeyword), std::nullopt});
    }

    // What the keyword summary reads of each row: its cells and extras as kept.
    QHash<QString, std::vector<RowCells>> cellsByKeyword;
    QHash<QString, std::vector<RowExtras>> extrasByKeyword;
    QHash<QString, std::vector<TrackedVideo>> videosByKeyword;
    for (KeptRow& row : *rows) {
        // A row is an element of the last search of its keyword numbered before it.
        auto list = byKeyword.find(row.record.keyword);
        if (list == byKeyword.end())
            continue;
        Search* search = nullptr;
        // The last search whose numberBefore is below the rank wins, which takes each list to run
        // in ascending numberBefore. With searches at numberBefore 0 and 20, rank 25 falls in the
        // second at position 5.
        for (Search& candidate : *list) {
            if (candidate.kept->numberBefore < row.record.rank)
                search = &candidate;
        }
        // Rows of repeated lines, of searches kept without a body, or of a rank before every
        // search are dropped here.
        if (!search || !search->first || search->kept->body.isEmpty())
            continue;
        const int position = row.record.rank - search->kept->numberBefore;
        // Cells and extras are pushed for every row, duplicates included, so the summary counts
        // what the run kept; only the video list is deduplicated below.
        cellsByKeyword[row.record.keyword].push_back(BuildRowCells(row.record));
        extrasByKeyword[row.record.keyword].push_back(row.extras);
        TrackedVideo video;
        video.videoId = row.record.id;
        video.title = row.record.title;
        video.channelId = row.extras.channelId;
        video.channelTitle = row.extras.channelTitle;
        if (video.channelId.isEmpty()) {
            // The body is parsed at most once per search and reused by its later rows.
            if (!search->channels)
                search->channels = ChannelsOfSearchBody(search->kept->body);
            // position is at least 1 because numberBefore < rank; a place beyond the response's
            // elements leaves the channel empty. A title already on the row is not replaced.
            if (position <= search->channels->ids.size()) {
                video.channelId = search->channels->ids[position - 1];
                if (video.channelTitle.isEmpty())
                    video.channelTitle = search->channels->titles[position - 1];
            }
        }
        video.position = position;
        video.views = row.record.viewCount;
        video.fetchedUtc = row.arrivedUtc;
        videosByKeyword[row.record.keyword].push_back(std::move(video));
    }

    for (const QString& lineKeyword : keywords) {
        const std::vector<Search>& list = byKeyword.value(lineKeyword);
        // A keyword is listed only if a search of its first line kept a body; rows of its other
        // lines never reach it.
        if (std::none_of(list.begin(), list.end(), [](const Search& search) {
                return search.first && !search.kept->body.isEmpty();
            }))
            continue;
        TrackedKeyword& trackedKeyword = tracked.keywords.emplace_back();
        trackedKeyword.keyword = lineKeyword;
        std::vector<TrackedVideo> videos = videosByKeyword.take(lineKeyword);
        // The stable sort keeps arrival order among equal places, so when a video appears twice
        // the loop below keeps its lowest place.
        std::stable_sort(
            videos.begin(), videos.end(),
            [](const TrackedVideo& a, const TrackedVideo& b) { return a.position < b.position; });
        QSet<QString> seen;
        for (TrackedVideo& video : videos) {
            if (!seen.contains(video.videoId)) {
                seen.insert(video.videoId);
                trackedKeyword.videos.push_back(std::move(video));
            }
        }
        const std::vector<KeywordSummary> summaries =
            SummarizeKeywords(cellsByKeyword.value(lineKeyword), extrasByKeyword.value(lineKeyword),
                              *sizes, tracked.fetchDay);
        // With no summary, results stays 0 and the median and score stay empty.
        if (!summaries.empty()) {
            trackedKeyword.results = summaries.front().results;
            trackedKeyword.medianViewsPerDay = summaries.front().medianViewsPerDay;
            trackedKeyword.score = summaries.front().Score();
        }
    }
    return tracked;
}

QStringList ChannelIdsOfText(const QString& text)
{
    // Compiled once. Runs of commas, semicolons and white space split the text, so "a, b;a  c"
    // gives a, b, c: the repeated a is dropped by exact, case-sensitive comparison, and empty
    // parts at either end are skipped.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList ids;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        if (!ids.contains(part))
            ids.append(part);
    }
    return ids;
}
