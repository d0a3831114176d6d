#pragma once

#include "core/history/HistoryRecords.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class HistoryStore;

// A kept run as tracking reads it: per keyword, each video at its place within the keyword's
// search results (1 to the results the run took, not the run-wide running number) with its channel,
// and the keyword's summary figures. Read from the history alone; no request is sent.

struct TrackedVideo
{
    QString videoId;
    QString title;
    // From the row where the run kept them, else from the kept search response's element
    // (snippet.channelId, snippet.channelTitle); empty when neither holds them.
    QString channelId;
    QString channelTitle;
    int position = 0;
    qint64 views = 0;
    QDateTime fetchedUtc; // when its row arrived
};

struct TrackedKeyword
{
    QString keyword;
    // In the order of their places; a video the response held twice counts at its first place.
    std::vector<TrackedVideo> videos;
    // The keyword summary's figures for these rows with the run's channel sizes, ages counted to
    // the run's fetch day (HistoryStore::FetchDay), as History > Open and 'history export
    // --summary' count them.
    qint64 results = 0;
    std::optional<double> medianViewsPerDay;
    std::optional<int> score;

    // The best (lowest) place of a video of one of the channels; empty when none is there.
    std::optional<int> BestPosition(const QStringList& channelIds) const;
};

struct TrackedRun
{
    RunSummary run;
    QDate fetchDay;
    // The keywords whose search the run kept (status 200), in the order of the run's lines,
    // each once (a keyword given on two lines counts with its first line).
    std::vector<TrackedKeyword> keywords;

    const TrackedKeyword* Find(const QString& keyword) const;
};

// Reads the run; with keyword not empty, that keyword alone (its exact text, as the summary
// tells keywords apart). Nothing when the run does not exist or the history fails.
std::optional<TrackedRun> LoadTrackedRun(HistoryStore& store, qint64 runId,
                                         const QString& keyword = {});
// The same for a run listed already (HistoryStore::ListRuns).
std::optional<TrackedRun> LoadTrackedRun(HistoryStore& store, const RunSummary& run,
                                         const QString& keyword = {});

// The channel ids of a text as a user types them: separated by commas, semicolons or white
// space, each once, in the order given.
QStringList ChannelIdsOfText(const QString& text);
