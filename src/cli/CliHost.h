#pragma once

#include "cli/CliOptions.h"
#include "core/search/SearchRun.h"

#include <QStringList>

#include <vector>

class AnswerInput;
class ResultsModel;

// The search run's host on a terminal: rows go into a model, questions are answered by the
// chosen --on-failure mode, messages and questions go to standard error, and the progress is
// shown there while it is a terminal.
class CliHost : public SearchHost
{
public:
    // lines: the keyword lines the run walks. answers: where "ask" reads its answers; may be
    // null for the other modes.
    CliHost(const QStringList& lines, ResultsModel& model, FailureAnswer mode, AnswerInput* answers,
            bool showProgress);
    ~CliHost() override;

    void ProcessEvents() override;
    bool StopRequested() const override;
    bool AskYesNo(const QString& question, const FailedRequest& failure) override;
    void ShowMessage(const QString& text) override;
    void AppendRow(std::unique_ptr<VideoRecord> record) override;
    void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras) override;
    void KeywordStarting(qsizetype lineIndex, const QString& keyword,
                         int32_t runningNumber) override;
    void RequestStarting(RequestKind kind, const QString& subject) override;
    // The sizes go into the model; a keyword whose sizes stay unknown gets one line on standard
    // error, and the run goes on.
    void ChannelsAnswered(const ChannelsAnswer& answer) override;
    // Keywords the run would search in all.
    int KeywordCount() const { return m_keywordCount; }
    // Requests sent so far.
    int RequestCount() const { return m_requests; }
    // Ends the progress line, if one is shown.
    void FinishProgress();

    // Ctrl+C asks the run to stop before its next keyword; a second Ctrl+C ends the program.
    static void InstallInterruptHandler();

private:
    void ShowProgress();
    void ClearProgress();
    bool Ask(const QString& question);

    int m_keywordCount;
    QString m_keyword; // the keyword in progress
    ResultsModel& m_model;
    FailureAnswer m_mode;
    AnswerInput* m_answers;
    bool m_showProgress;
    bool m_progressShown = false;
    int m_keywordIndex = 0;
    std::vector<int> m_keywordNumbers; // per line: the number of its keyword (or the one before)
    int m_requests = 0;
};
