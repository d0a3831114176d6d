#include "core/session/SearchSession.h"

#include "core/history/HistoryRecorder.h"
#include "core/quota/QuotaMeter.h"

SearchSession::SearchSession(RunSource source, const SessionHistory& history, QuotaMeter* meter,
                             std::function<void()> counted)
    : m_source(source), m_meter(meter), m_counted(std::move(counted))
{
    // Each session opens the history anew, so a problem fixed meanwhile is picked up.
    if (history.enabled)
        m_store = std::make_unique<HistoryStore>(history.fileName, history.retentionDays);
}

SearchSession::~SearchSession() = default;

KeptRunLookup SearchSession::FindKeptRun(std::optional<qint64> runId)
{
    KeptRunLookup lookup;
    lookup.refusal = ResumeRefusal::HistoryUnavailable;
    if (!m_store || !m_store->IsOpen())
        return lookup;
    if (!runId)
        runId = m_store->LastRunId();
    lookup.runId = runId.value_or(0);
    const std::optional<RunSummary> summary = runId ? m_store->FindRun(*runId) : std::nullopt;
    if (!m_store->IsOpen())
        return lookup;
    if (!summary) {
        lookup.refusal = ResumeRefusal::NotFound;
        return lookup;
    }
    if (summary->state == RunState::Running) {
        lookup.refusal = ResumeRefusal::StillRunning;
        return lookup;
    }
    std::optional<ResumePoint> point = m_store->ResumePointOf(*runId);
    std::optional<LoadedRun> loaded = point ? m_store->LoadRun(*runId) : std::nullopt;
    if (!loaded)
        return lookup;
    KeptRun& kept = lookup.run.emplace();
    kept.id = *runId;
    kept.keywordLines = std::move(loaded->keywordLines);
    kept.rows = std::move(loaded->rows);
    kept.extras = std::move(loaded->extras);
    kept.channelSizes = std::move(loaded->channelSizes);
    kept.options = summary->options;
    kept.resumePoint = std::move(*point);
    return lookup;
}

RunOutcome SearchSession::Run(const QStringList& lines, const QString& apiKey, HttpClient& client,
                              SearchHost& host, const QString& apiBase,
                              const SearchOptions& options)
{
    // The run keeps its days after as the instant they stood for at its start, so that a resume
    // asks the same.
    return RunObserved(lines, apiKey, client, host, apiBase,
                       FixedAtStart(options, QDateTime::currentDateTimeUtc()), nullptr,
                       std::nullopt);
}

std::optional<RunOutcome> SearchSession::Continue(const KeptRun& run, const QString& apiKey,
                                                  HttpClient& client, SearchHost& host,
                                                  const QString& apiBase)
{
    if (!m_store || !m_store->IsOpen())
        return std::nullopt;
    const RunOutcome outcome = RunObserved(run.keywordLines, apiKey, client, host, apiBase,
                                           run.options, &run.resumePoint, run.id);
    if (m_runId == 0)
        return std::nullopt;
    return outcome;
}

RunOutcome SearchSession::RunObserved(const QStringList& lines, const QString& apiKey,
                                      HttpClient& client, SearchHost& host, const QString& apiBase,
                                      const SearchOptions& options, const ResumePoint* resume,
                                      std::optional<qint64> continued)
{
    // The order is the contract: a request is in the history before the quota count reads it.
    std::optional<QuotaObserver> quota;
    if (m_meter)
        quota.emplace(*m_meter, apiKey, m_store.get(), host, m_counted);
    // The quota count and the window (a keyword's trend) read the history while the run goes;
    // the command line does not, so it gathers the changes.
    HistoryRecorder recorder(m_store.get(), quota ? static_cast<SearchHost&>(*quota) : host,
                             !m_meter && m_source == RunSource::CommandLine);

    if (continued) {
        if (!recorder.Continue(*continued, apiKey)) {
            m_runId = 0;
            return {};
        }
    } else {
        recorder.Begin(m_source, lines, apiKey, options);
    }
    m_runId = recorder.RunId();
    const RunOutcome outcome = RunSearch(lines, apiKey, client, recorder, apiBase, resume, options);
    recorder.Finish(outcome);
    return outcome;
}
