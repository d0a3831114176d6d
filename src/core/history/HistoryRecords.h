#pragma once

#include "core/VideoRecord.h"
#include "core/search/ChannelSizes.h"
#include "core/search/SearchOptions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// What the research history keeps of a run, as its readers and writers see it.

enum class RunSource
{
    Window,
    CommandLine,
};

enum class RunState
{
    Running,     // its program is still at it
    Completed,   // every line handled
    Stopped,     // a stop was asked for before a keyword
    Declined,    // No to the question after a failed search request
    Failed,      // a response lacked a required value; the message says which
    Interrupted, // its program ended without finishing it (killed, crashed, power cut)
};

// "window" or "cli".
QString RunSourceName(RunSource source);
// "running", "completed", "stopped", "declined", "failed" or "interrupted".
QString RunStateName(RunState state);

// One run as the list shows it.
struct RunSummary
{
    qint64 id = 0;
    QDateTime startedUtc;
    QDateTime endedUtc; // invalid while running and for an interrupted run
    RunSource source = RunSource::Window;
    QStringList keywordLines; // as the run was given them, blank ones included
    qint64 rowCount = 0;
    RunState state = RunState::Running;
    QString message;       // Failed: the error's message
    SearchOptions options; // as the run was started with them

    // The non-blank keyword lines, trimmed.
    QStringList Keywords() const;
};

// A kept run's keyword lines, as the run was given them, and its rows in the order they arrived.
struct LoadedRun
{
    QStringList keywordLines;
    std::vector<VideoRecord> rows;
    // What each row carries beside its record, one for each of rows, in the same order.
    std::vector<RowExtras> extras;
    // The subscriber counts the run's channels requests gave (empty when it made none).
    ChannelSizes channelSizes;
};

enum class DeleteResult
{
    Deleted,
    NotFound,
    Running, // its program is still at it: not deleted
    Failed,  // the store could not do it (Problem() says why)
};

// The first 16 hexadecimal digits of the SHA-256 of the key's UTF-8 bytes: lets counts be kept
// per key without keeping the key.
QString KeyFingerprint(const QString& apiKey);

// A search a run kept, as tracking reads it: its line, the running number before its first
// element (an element's place in the response is its row's rank minus this), and the response
// body when the search got 200 (empty otherwise).
struct KeptSearch
{
    qsizetype line = 0;
    int32_t numberBefore = 0;
    QByteArray body;
};

// A kept row with what it carries beside its record and the time it arrived.
struct KeptRow
{
    VideoRecord record;
    RowExtras extras;
    QDateTime arrivedUtc;
};
