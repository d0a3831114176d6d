/*
 * Runs the "history" commands against the history store and turns their outcomes into exit
 * statuses. Each command opens the store through OpenCliHistory and turns a run reference into an
 * id with FindCliRun. It then loads, deletes or compares runs and writes text or files. Problems
 * with the reference itself become ExitUsage with a message. Failures of the store itself are
 * passed on through ReportHistoryWarning and become ExitFailure. File outputs go through
 * WriteTrackingOutputs or the Outputs writers, which try every file before deciding the status.
 */
#include "cli/HistoryCommands.h"

#include "cli/CliCommands.h"
#include "cli/Outputs.h"
#include "cli/Terminal.h"
#include "core/UserError.h"
#include "core/history/HistorySettings.h"
#include "core/history/HistoryStore.h"
#include "core/platform/TerminalText.h"
#include "core/session/SearchSession.h"
#include "core/table/ResultsModel.h"
#include "core/table/Sorting.h"
#include "core/tracking/KeywordTrend.h"
#include "core/tracking/RunComparison.h"
#include "core/tracking/TrackingExports.h"
#include "core/tracking/TrackingSettings.h"
#include "core/tracking/TrendChart.h"

#include <functional>

void ReportHistoryWarning()
{
    // Written only when there is text, with control characters escaped so text from the store
    // cannot act on the terminal.
    const QString warning = TakeHistoryWarning();
    if (!warning.isEmpty())
        WriteError(EscapeControlCharacters(warning) + QLatin1Char('\n'));
}

std::unique_ptr<HistoryStore> OpenCliHistory()
{
    // The retention days from the settings are passed in when the store is opened, and any problem
    // from opening is reported right away.
    auto store = std::make_unique<HistoryStore>(HistoryStore::DefaultFileName(),
                                                LoadHistorySettings().retentionDays);
    ReportHistoryWarning();
    return store;
}

std::optional<qint64> FindCliRun(HistoryStore& store, const RunReference& run)
{
    std::optional<qint64> id = run.id;
    // A reference is resolved in one of three ways. An id is used as given. A positive back value
    // is an index into ListRuns: back 2 needs at least 3 runs. Otherwise the newest run is taken
    // from LastRunId. An index found through back returns at once, without the FindRun check.
    if (!id && run.back > 0) {
        const QList<RunSummary> runs = store.ListRuns();
        if (runs.size() <= run.back) {
            // Messages are written only while the store is open; when it is closed, the caller
            // reports the history's warning instead, through NotFoundStatus.
            if (store.IsOpen())
                WriteError(
                    QStringLiteral("The history holds fewer than %1 runs.\n").arg(run.back + 1));
            return std::nullopt;
        }
        return runs[run.back].id;
    }
    if (!id) {
        id = store.LastRunId();
        if (!id) {
            if (store.IsOpen())
                WriteError(QStringLiteral("The history holds no runs.\n"));
            return std::nullopt;
        }
    }
    if (!store.FindRun(*id)) {
        if (store.IsOpen())
            WriteError(QStringLiteral("There is no run %1 in the history.\n").arg(*id));
        return std::nullopt;
    }
    return id;
}

int ReportResumeRefusal(const KeptRunLookup& lookup, bool idGiven)
{
    // An unknown run is a usage error (2) and a running run is a failure (1). An unavailable
    // history falls through to the warning and also exits 1.
    switch (lookup.refusal) {
    case ResumeRefusal::NotFound:
        WriteError(idGiven
                       ? QStringLiteral("There is no run %1 in the history.\n").arg(lookup.runId)
                       : QStringLiteral("The history holds no runs.\n"));
        return ExitUsage;
    case ResumeRefusal::StillRunning:
        WriteError(QStringLiteral("Run %1 is still going on.\n").arg(lookup.runId));
        return ExitFailure;
    case ResumeRefusal::HistoryUnavailable:
        break;
    }
    ReportHistoryWarning();
    return ExitFailure;
}

namespace {

// ISO 8601 in local time with its offset from UTC ("Z" where that is 0).
QString LocalTimeText(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Converting to a fixed UTC offset makes the ISO text carry its offset, for example "+02:00".
    // A plain local QDateTime would be printed without one.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// The exit status after FindCliRun found nothing.
int NotFoundStatus(const HistoryStore& store)
{
    // An open store means FindCliRun already explained the bad reference. A closed one means the
    // history itself is unusable.
    if (store.IsOpen())
        return ExitUsage;
    ReportHistoryWarning();
    return ExitFailure;
}

} // namespace

int RunHistoryListCommand()
{
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    const QList<RunSummary> runs = store->ListRuns();
    // Checked after ListRuns, so a store that is closed or fails during listing gives exit 1
    // rather than an empty list.
    if (!store->IsOpen()) {
        ReportHistoryWarning();
        return ExitFailure;
    }
    QString text;
    for (const RunSummary& run : runs) {
        QStringList fields({QString::number(run.id), LocalTimeText(run.startedUtc),
                            RunSourceName(run.source),
                            EscapeControlCharacters(run.Keywords().join(QLatin1String("; "))),
                            QString::number(run.rowCount), RunStateName(run.state)});
        // Only a run made with search options has the last column.
        if (!run.options.IsDefault())
            fields.append(SearchOptionsText(run.options));
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    WriteOutput(text);
    return ExitSuccess;
}

int RunHistoryExportCommand(const RunReference& run, const QList<OutputFile>& outputs,
                            const QList<SummaryOutputFile>& summaryOutputs,
                            const QList<int>& sortColumns,
                            const QList<IdeasOutputFile>& ideasOutputs)
{
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    const std::optional<qint64> id = FindCliRun(*store, run);
    if (!id)
        return NotFoundStatus(*store);
    const std::optional<LoadedRun> loaded = store->LoadRun(*id);
    if (!loaded) {
        ReportHistoryWarning();
        return ExitFailure;
    }
    // The run's rows are rebuilt into a fresh ResultsModel, so the exporters work as they do right
    // after a search.
    const QStringList& keywordLines = loaded->keywordLines;
    ResultsModel model;
    model.AddResultRows(loaded->rows, loaded->extras);
    model.AddChannelSizes(loaded->channelSizes);
    // The fetch day is the date summary ages are counted to; an invalid date means the store could
    // not give it.
    const QDate fetchDay = store->FetchDay(*id);
    if (!fetchDay.isValid()) {
        ReportHistoryWarning();
        return ExitFailure;
    }
    SortState sortState;
    // One SortState is shared across the calls, so the list acts as successive header clicks on
    // the same table.
    for (int column : sortColumns)
        SortResults(model, column, sortState);
    // All written even when one fails, each failure reported.
    const bool written = WriteOutputs(outputs, keywordLines, model);
    const bool summaryWritten = WriteSummaryOutputs(summaryOutputs, model, fetchDay);
    const bool ideasWritten = WriteIdeasOutputs(ideasOutputs, model, keywordLines);
    return written && summaryWritten && ideasWritten ? ExitSuccess : ExitFailure;
}

int RunHistoryDeleteCommand(const RunReference& run)
{
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    const std::optional<qint64> id = FindCliRun(*store, run);
    if (!id)
        return NotFoundStatus(*store);
    // Each DeleteResult maps to a status: deleted 0, unknown id 2, running run 1. Failed falls
    // through to the warning and also exits 1.
    switch (store->DeleteRun(*id)) {
    case DeleteResult::Deleted:
        return ExitSuccess;
    case DeleteResult::NotFound:
        WriteError(QStringLiteral("There is no run %1 in the history.\n").arg(*id));
        return ExitUsage;
    case DeleteResult::Running:
        WriteError(QStringLiteral("Run %1 is still going on.\n").arg(*id));
        return ExitFailure;
    case DeleteResult::Failed:
        break;
    }
    ReportHistoryWarning();
    return ExitFailure;
}

int RunHistoryPruneCommand(int days)
{
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    const qint64 deleted = store->PruneOlderThan(days);
    // A negative count means the prune failed. Zero is a success and is printed as "0 runs
    // deleted.".
    if (deleted < 0) {
        ReportHistoryWarning();
        return ExitFailure;
    }
    WriteOutput(deleted == 1 ? QStringLiteral("1 run deleted.\n")
                             : QStringLiteral("%1 runs deleted.\n").arg(deleted));
    return ExitSuccess;
}

namespace {

QStringList ChannelsOrSetting(const QStringList& channels)
{
    // When no channels are given on the command line, the saved setting's channels are used.
    return channels.isEmpty() ? LoadYourChannels() : channels;
}

// Writes each output with write, reporting each that fails; true when all were written.
bool WriteTrackingOutputs(const QList<TrackingOutputFile>& outputs,
                          const std::function<void(const TrackingOutputFile&)>& write)
{
    // Every output is attempted even after one throws, and each UserError is reported on its own
    // line.
    bool allWritten = true;
    for (const TrackingOutputFile& output : outputs) {
        try {
            write(output);
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            allWritten = false;
        }
    }
    return allWritten;
}

} // namespace

int RunHistoryCompareCommand(const QList<RunReference>& runs,
                             const QList<TrackingOutputFile>& outputs, const QStringList& channels)
{
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    std::vector<TrackedRun> tracked;
    // References are resolved and loaded in order; the first one that cannot be found or loaded
    // ends the command before any file is written.
    for (const RunReference& run : runs) {
        const std::optional<qint64> id = FindCliRun(*store, run);
        if (!id)
            return NotFoundStatus(*store);
        // Compares each id only with the first run loaded, which catches two references to the
        // same run.
        if (!tracked.empty() && tracked.front().run.id == *id) {
            WriteError(QStringLiteral("A run cannot be compared with itself.\n"));
            return ExitUsage;
        }
        std::optional<TrackedRun> loaded = LoadTrackedRun(*store, *id);
        if (!loaded) {
            ReportHistoryWarning();
            return ExitFailure;
        }
        tracked.push_back(std::move(*loaded));
    }
    // Only the first two loaded runs are compared.
    const RunComparison comparison =
        CompareRuns(tracked.at(0), tracked.at(1), ChannelsOrSetting(channels));
    const bool written =
        WriteTrackingOutputs(outputs, [&comparison](const TrackingOutputFile& output) {
            if (output.format == TrackingFormat::Html)
                ComparisonHtml(comparison, output.fileName);
            else
                ComparisonCsv(comparison, output.fileName);
        });
    return written ? ExitSuccess : ExitFailure;
}

int RunHistoryTrendCommand(const QString& keyword, const QList<TrackingOutputFile>& outputs,
                           const QStringList& channels)
{
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    // The channel list affects the loaded trend; nullopt means the history could not be read.
    const std::optional<KeywordTrend> trend =
        LoadKeywordTrend(*store, keyword, ChannelsOrSetting(channels));
    if (!trend) {
        ReportHistoryWarning();
        return ExitFailure;
    }
    // A keyword that no kept run searched is a usage error rather than an empty chart.
    if (trend->points.empty()) {
        WriteError(QStringLiteral("No run of the history searched \"%1\".\n")
                       .arg(EscapeControlCharacters(keyword)));
        return ExitUsage;
    }
    // Laid out once and shared by the HTML and SVG outputs.
    const TrendChartGeometry chart = LayoutTrendChart(*trend, DefaultTrendChartSize);
    const bool written =
        WriteTrackingOutputs(outputs, [&trend, &chart](const TrackingOutputFile& output) {
            switch (output.format) {
            case TrackingFormat::Csv:
                TrendCsv(*trend, output.fileName);
                break;
            case TrackingFormat::Html:
                TrendHtml(*trend, chart, output.fileName);
                break;
            case TrackingFormat::Svg:
                TrendSvg(chart, output.fileName);
                break;
            }
        });
    return written ? ExitSuccess : ExitFailure;
}
