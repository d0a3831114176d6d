#pragma once

#include "core/history/HistoryStore.h"
#include "core/search/SearchRun.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HttpClient;
class QuotaMeter;

// Where a session keeps its run.
struct SessionHistory
{
    // False: the run is kept nowhere and cannot be a resumed one.
    bool enabled = true;
    QString fileName = HistoryStore::DefaultFileName();
    int retentionDays = HistoryStore::DefaultRetentionDays;
};

// A kept run read to go on with it: its keyword lines, its rows so far in the order they
// arrived with the channel sizes it was given, the options it was started with (it goes on with
// them), and where it goes on.
struct KeptRun
{
    qint64 id = 0;
    QStringList keywordLines;
    std::vector<VideoRecord> rows;
    std::vector<RowExtras> extras; // one for each of rows
    ChannelSizes channelSizes;
    SearchOptions options;
    ResumePoint resumePoint;
};

// Why a kept run cannot be gone on with.
enum class ResumeRefusal
{
    HistoryUnavailable, // off, or it cannot be opened or read (its warning says why)
    NotFound,
    StillRunning, // another program is at it
};

struct KeptRunLookup
{
    std::optional<KeptRun> run; // empty: refused
    ResumeRefusal refusal = ResumeRefusal::NotFound;
    qint64 runId = 0; // the run looked at; 0 when there was none
};

// One search run from start to end, the same for the window and the command line: it opens the
// history (or runs without it), stacks the observers between the run and the front end's host
// in a fixed order (the run, then the history recorder, then the quota count, then the host, so
// each request is kept before it is counted), begins a new run record or continues a kept one,
// runs the search and records how it ended. The front end only shows.
class SearchSession
{
public:
    // meter: counts each finished request (null: nothing is counted); counted is called after
    // each count (the window shows the new figures).
    SearchSession(RunSource source, const SessionHistory& history, QuotaMeter* meter = nullptr,
                  std::function<void()> counted = {});
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // The history the run is kept in; null when it is off. A history that could not be opened
    // is not null but closed (IsOpen() false): its warning is in TakeHistoryWarning().
    HistoryStore* History() const { return m_store.get(); }

    // Reads a kept run to go on with it: the run with this id, the newest when runId is empty.
    KeptRunLookup FindKeptRun(std::optional<qint64> runId);

    // A new run of these lines with these options: its record begins (the options with it), the
    // search runs, its end is recorded.
    RunOutcome Run(const QStringList& lines, const QString& apiKey, HttpClient& client,
                   SearchHost& host, const QString& apiBase = ApiBase(),
                   const SearchOptions& options = {});
    // Goes on with a kept run in its own record, with its own options (no search is sent twice;
    // rows get the numbers an uninterrupted run gives them). The host's table must hold the run's
    // rows so far. Nothing when another program took it up meanwhile or the history failed.
    std::optional<RunOutcome> Continue(const KeptRun& run, const QString& apiKey,
                                       HttpClient& client, SearchHost& host,
                                       const QString& apiBase = ApiBase());

    // The run being kept; 0 when none (history off or failed).
    qint64 RunId() const { return m_runId; }
    // Closes the history (History() is null after). Its closing may wait for the disk, so a
    // front end that writes files after the run does it meanwhile.
    void CloseHistory() { m_store.reset(); }

private:
    RunOutcome RunObserved(const QStringList& lines, const QString& apiKey, HttpClient& client,
                           SearchHost& host, const QString& apiBase, const SearchOptions& options,
                           const ResumePoint* resume, std::optional<qint64> continued);

    RunSource m_source;
    std::unique_ptr<HistoryStore> m_store;
    QuotaMeter* m_meter;
    std::function<void()> m_counted;
    qint64 m_runId = 0;
};
