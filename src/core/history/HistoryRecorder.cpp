/*
 * Keeps a run in the history by standing between the run and its host. Each host call first goes
 * to the store under the current run id, then on to the wrapped host, so the store has each event
 * before the host does. Begin or Continue sets the run id and key fingerprint that later records
 * carry, and Finish records the end under that same id. The constructor turns the store's
 * gathering on only when asked, and the destructor always turns it off. The commit points are the
 * wait for a response and each question or message to the user.
 */
#include "core/history/HistoryRecorder.h"

HistoryRecorder::HistoryRecorder(HistoryStore* store, SearchHost& inner, bool gather)
    : ForwardingHost(inner), m_store(store)
{
    if (m_store && gather)
        m_store->SetGathering(true);
}

HistoryRecorder::~HistoryRecorder()
{
    if (m_store)
        m_store->SetGathering(false);
}

void HistoryRecorder::CommitPending()
{
    if (m_store)
        m_store->CommitPending();
}

void HistoryRecorder::Begin(RunSource source, const QStringList& keywordLines,
                            const QString& apiKey, const SearchOptions& options)
{
    // Requests are recorded under this fingerprint, so counts can be kept per key while the key
    // itself stays out of the store.
    m_fingerprint = KeyFingerprint(apiKey);
    // With no store the id stays 0, which RunId() reports as no run.
    m_runId = m_store ? m_store->BeginRun(source, keywordLines, m_fingerprint, options) : 0;
}

bool HistoryRecorder::Continue(qint64 runId, const QString& apiKey)
{
    m_fingerprint = KeyFingerprint(apiKey);
    // Cleared first so that a failed Continue leaves RunId at 0, not an id left over from an
    // earlier Begin.
    m_runId = 0;
    if (!m_store || !m_store->ContinueRun(runId))
        return false;
    m_runId = runId;
    return true;
}

void HistoryRecorder::Finish(const RunOutcome& outcome)
{
    if (m_store)
        m_store->FinishRun(m_runId, RunStateOf(outcome.end), outcome.message, outcome.nextLine,
                           outcome.nextRunningNumber);
}

void HistoryRecorder::KeywordStarting(qsizetype lineIndex, const QString& keyword,
                                      int32_t runningNumber)
{
    if (m_store)
        m_store->RecordKeywordStarting(m_runId, lineIndex, runningNumber);
    ForwardingHost::KeywordStarting(lineIndex, keyword, runningNumber);
}

void HistoryRecorder::PageStarting(qsizetype lineIndex, int page)
{
    if (m_store)
        m_store->RecordPageStarting(m_runId, lineIndex, page);
    ForwardingHost::PageStarting(lineIndex, page);
}

void HistoryRecorder::RequestFinished(RequestKind kind, const QString& subject, int status,
                                      const QByteArray& body, qint64 elapsedMs)
{
    if (m_store)
        m_store->RecordRequest(m_runId, kind, subject, status, body, elapsedMs, m_fingerprint);
    ForwardingHost::RequestFinished(kind, subject, status, body, elapsedMs);
}

void HistoryRecorder::AppendRow(std::unique_ptr<VideoRecord> record)
{
    // The record must be stored before it is moved into the host, since the moved-from pointer no
    // longer holds it.
    if (m_store)
        m_store->RecordRow(m_runId, *record);
    ForwardingHost::AppendRow(std::move(record));
}

void HistoryRecorder::AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras)
{
    if (m_store)
        m_store->RecordRow(m_runId, *record, extras);
    ForwardingHost::AppendRow(std::move(record), std::move(extras));
}

void HistoryRecorder::ChannelsAnswered(const ChannelsAnswer& answer)
{
    if (m_store)
        m_store->RecordChannelSizes(m_runId, answer.sizes);
    ForwardingHost::ChannelsAnswered(answer);
}

void HistoryRecorder::AwaitingResponse()
{
    // Commits while the request is on its way, so a run cut off later loses at most what came
    // after this point.
    CommitPending();
    ForwardingHost::AwaitingResponse();
}

bool HistoryRecorder::AskYesNo(const QString& question, const FailedRequest& failure)
{
    // Commits before the user is asked, so the history is current while the run waits on the
    // answer.
    CommitPending();
    return ForwardingHost::AskYesNo(question, failure);
}

void HistoryRecorder::ShowMessage(const QString& text)
{
    CommitPending();
    ForwardingHost::ShowMessage(text);
}

RunState RunStateOf(RunEnd end)
{
    switch (end) {
    case RunEnd::Completed:
        return RunState::Completed;
    case RunEnd::Stopped:
        return RunState::Stopped;
    case RunEnd::Declined:
        return RunState::Declined;
    case RunEnd::Failed:
        return RunState::Failed;
    }
    // A value outside the four named ends maps to Failed.
    return RunState::Failed;
}
