#pragma once

#include "cli/CliOptions.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class HistoryStore;
struct KeptRunLookup;

// The research history from the command line: "history list", "history export", "history
// delete", "history prune", and the store a search keeps its run in.

// Opens the history at its usual place with the retention setting applied. A problem is written
// to standard error as one line, once per program start.
std::unique_ptr<HistoryStore> OpenCliHistory();
// Writes the history's warning, if one is still to be given, as one line on standard error.
void ReportHistoryWarning();

// Each returns the exit status: 0 done, 1 the history or an output could not be used, 2 an
// unknown run ("There is no run %1 in the history.", "The history holds no runs.").

// One line per run, newest first, tab-separated: run id, start time (ISO 8601, local time),
// source ("window" or "cli"), the keywords ("; " between them), rows, end state.
int RunHistoryListCommand();
// Writes the run's keyword lines and rows to each output, as its own search would have, after
// sorting by the columns given (one header click each), the keyword summary of its rows to
// each summary output, ages counted to the day the rows were fetched (HistoryStore::FetchDay),
// and the keyword ideas of its rows, with the tags they keep, to each ideas output.
int RunHistoryExportCommand(const RunReference& run, const QList<OutputFile>& outputs,
                            const QList<SummaryOutputFile>& summaryOutputs,
                            const QList<int>& sortColumns,
                            const QList<IdeasOutputFile>& ideasOutputs = {});
// Deletes the run; one still going on is not deleted (exit 1, "Run %1 is still going on.").
int RunHistoryDeleteCommand(const RunReference& run);
// Deletes runs started more than days days ago, and rows and requests older than that.
int RunHistoryPruneCommand(int days);

// Compares the two runs (the one started first is "then") and writes the comparison to each
// output. channels: your channel ids; the setting's when empty. A run compared with itself is a
// usage error ("A run cannot be compared with itself.", exit 2).
int RunHistoryCompareCommand(const QList<RunReference>& runs,
                             const QList<TrackingOutputFile>& outputs, const QStringList& channels);
// Writes the keyword's trend over the kept runs to each output. channels as for compare.
int RunHistoryTrendCommand(const QString& keyword, const QList<TrackingOutputFile>& outputs,
                           const QStringList& channels);

// The id of the run named, or nothing after writing why to standard error.
std::optional<qint64> FindCliRun(HistoryStore& store, const RunReference& run);
// Says why a run cannot be resumed, as FindCliRun and the history's warning do; the exit status.
// idGiven: the run was named by its id (else it was the newest).
int ReportResumeRefusal(const KeptRunLookup& lookup, bool idGiven);
