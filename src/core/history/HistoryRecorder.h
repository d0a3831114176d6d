#pragma once

#include "core/history/HistoryStore.h"
#include "core/search/SearchRun.h"

class HttpClient;

// Keeps a run in the history as it goes. It stands between the run and its host: it records the
// keyword starts, every finished request (a search's body with it when it got 200), every row
// before the host takes it and the channel sizes each channels request gave, and forwards every
// call. With no store, or a store that failed, it only forwards; nothing it does ever stops or
// fails the run.
class HistoryRecorder : public ForwardingHost
{
public:
    // store: may be null (the history is off). It must outlive the recorder. gather: the store
    // gathers the run's changes and commits them while each request is on its way and before the
    // user is asked or told anything, instead of one commit per change before the host sees it;
    // a run cut off then loses at most what came after its last request was sent, which a resume
    // fetches again. Only for hosts that do not read the history while the run goes (the window's
    // quota count and its views do).
    HistoryRecorder(HistoryStore* store, SearchHost& inner, bool gather = false);
    ~HistoryRecorder() override;
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Starts a new run record.
    void Begin(RunSource source, const QStringList& keywordLines, const QString& apiKey,
               const SearchOptions& options = {});
    // Goes on with a kept run (resume). False when the store is off, the run does not exist or
    // another program is at it.
    bool Continue(qint64 runId, const QString& apiKey);
    // Records how the run ended.
    void Finish(const RunOutcome& outcome);
    // The run being recorded; 0 when none.
    qint64 RunId() const { return m_runId; }

    void KeywordStarting(qsizetype lineIndex, const QString& keyword,
                         int32_t runningNumber) override;
    void PageStarting(qsizetype lineIndex, int page) override;
    void RequestFinished(RequestKind kind, const QString& subject, int status,
                         const QByteArray& body, qint64 elapsedMs) override;
    void AppendRow(std::unique_ptr<VideoRecord> record) override;
    void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras) override;
    void ChannelsAnswered(const ChannelsAnswer& answer) override;
    void AwaitingResponse() override;
    bool AskYesNo(const QString& question, const FailedRequest& failure) override;
    void ShowMessage(const QString& text) override;

private:
    void CommitPending();

    HistoryStore* m_store;
    qint64 m_runId = 0;
    QString m_fingerprint;
};

// RunState of a run's end.
RunState RunStateOf(RunEnd end);
