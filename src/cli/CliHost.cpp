/*
 * Carries a search run's callbacks to the terminal: rows and channel sizes go into the results
 * model, and questions, messages and a one-line progress display go to standard error. The
 * progress line is redrawn in place with a carriage return and an erase-to-end-of-line sequence.
 * Any other output first clears it and then redraws it, so text never lands in the middle of it.
 * Failure questions are answered by the mode: a fixed yes or no, or lines read from AnswerInput.
 * Ctrl+C, once InstallInterruptHandler has run, only sets a flag that StopRequested reports.
 */
#include "cli/CliHost.h"

#include "cli/Terminal.h"
#include "core/platform/TerminalText.h"
#include "core/quota/FailureWords.h"
#include "core/search/KeywordList.h"
#include "core/table/ResultsModel.h"

#include <QCoreApplication>

#include <csignal>

namespace {

// A volatile sig_atomic_t is the kind of object a signal handler may write and other code may then
// read.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int)
{
    interrupted = 1;
    // The next Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

// The window shows the question's CR LF as a line break; every other control character, as in
// a video id from a response, is shown escaped.
QString TerminalText(const QString& text)
{
    // Only the CR LF pair becomes a line break: "a\r\nb" gives "a" and "b" joined by '\n', while a
    // lone '\r' is escaped with the rest.
    QStringList lines = text.split(QLatin1String("\r\n"));
    for (QString& line : lines)
        line = EscapeControlCharacters(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CliHost::CliHost(const QStringList& lines, ResultsModel& model, FailureAnswer mode,
                 AnswerInput* answers, bool showProgress)
    : m_keywordCount(::KeywordCount(lines)), m_model(model), m_mode(mode), m_answers(answers),
      m_showProgress(showProgress)
{
    // A continued run starts at a later line: its keywords keep their numbers in the list.
    int number = 0;
    m_keywordNumbers.reserve(size_t(lines.size()));
    // Each line gets the count of keyword lines up to and including it: for lines "x", "", "y" the
    // numbers are 1, 1, 2. KeywordStarting looks them up by line index.
    for (const QString& line : lines) {
        if (!KeywordOfLine(line).isEmpty())
            ++number;
        m_keywordNumbers.push_back(number);
    }
}

CliHost::~CliHost()
{
    // Ends a progress line still on screen, so that later output starts on a fresh line.
    FinishProgress();
}

void CliHost::InstallInterruptHandler()
{
    std::signal(SIGINT, OnInterrupt);
}

void CliHost::ProcessEvents()
{
    QCoreApplication::processEvents();
}

void CliHost::KeywordStarting(qsizetype lineIndex, const QString& keyword, int32_t runningNumber)
{
    Q_UNUSED(runningNumber);
    // Shown with the request that follows.
    m_keywordIndex = m_keywordNumbers[size_t(lineIndex)];
    m_keyword = keyword;
}

void CliHost::RequestStarting(RequestKind kind, const QString& subject)
{
    Q_UNUSED(kind);
    Q_UNUSED(subject);
    // Counts every request, of any kind, for the progress line.
    ++m_requests;
    ShowProgress();
}

bool CliHost::StopRequested() const
{
    return interrupted != 0;
}

bool CliHost::AskYesNo(const QString& question, const FailedRequest& failure)
{
    // What the API said about the failure (or that nothing answered), in one line just before
    // the question.
    const QString explanation =
        FailedRequestLine(failure, QDateTime::currentDateTimeUtc(), UserTimeDisplay());
    // With no explanation, only the question is written.
    if (!explanation.isEmpty()) {
        ClearProgress();
        WriteError(EscapeControlCharacters(explanation) + QLatin1Char('\n'));
    }
    return Ask(question);
}

bool CliHost::Ask(const QString& question)
{
    ClearProgress();
    WriteError(TerminalText(question) + QLatin1Char('\n'));
    switch (m_mode) {
    case FailureAnswer::Continue:
        WriteError(QStringLiteral("Yes (--on-failure continue)\n"));
        ShowProgress();
        return true;
    case FailureAnswer::Stop:
        WriteError(QStringLiteral("No (--on-failure stop)\n"));
        ShowProgress();
        return false;
    case FailureAnswer::Ask:
        break;
    }
    // An answer that is neither yes nor no asks again. An empty answer counts as yes, and the end
    // of input (or no AnswerInput) counts as no.
    for (;;) {
        WriteError(QStringLiteral("[Y/n] "));
        const std::optional<QString> line = m_answers ? m_answers->ReadLine() : std::nullopt;
        if (!line) {
            WriteError(QStringLiteral("\nNo (no answer)\n"));
            ShowProgress();
            return false;
        }
        const QString answer = line->trimmed().toLower();
        // Yes is the question's default, as in the window.
        if (answer.isEmpty() || answer == QLatin1String("y") || answer == QLatin1String("yes")) {
            ShowProgress();
            return true;
        }
        if (answer == QLatin1String("n") || answer == QLatin1String("no")) {
            ShowProgress();
            return false;
        }
    }
}

void CliHost::ShowMessage(const QString& text)
{
    ClearProgress();
    WriteError(TerminalText(text) + QLatin1Char('\n'));
    ShowProgress();
}

void CliHost::AppendRow(std::unique_ptr<VideoRecord> record)
{
    AppendRow(std::move(record), RowExtras());
}

void CliHost::AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras)
{
    m_model.AddResultRow(std::move(record), std::move(extras));
    ShowProgress();
}

void CliHost::ChannelsAnswered(const ChannelsAnswer& answer)
{
    // The sizes are kept even when the answer also carries a problem to report.
    m_model.AddChannelSizes(answer.sizes);
    const QString problem = ChannelSizesProblem(answer, QDateTime::currentDateTimeUtc(),
                                                UserTimeDisplay(), FailureReader::CommandLine);
    if (problem.isEmpty())
        return;
    ClearProgress();
    WriteError(EscapeControlCharacters(problem) + QLatin1Char('\n'));
    ShowProgress();
}

void CliHost::ShowProgress()
{
    // Number 0 means no keyword has started yet, or the line index came before the first keyword:
    // nothing is drawn.
    if (!m_showProgress || m_keywordIndex == 0)
        return;
    WriteError(QStringLiteral("\r\x1b[KKeyword %1 of %2: %3 | %4 rows | %5 requests")
                   .arg(m_keywordIndex)
                   .arg(m_keywordCount)
                   .arg(EscapeControlCharacters(m_keyword))
                   .arg(m_model.RowCount())
                   .arg(m_requests));
    // Clearing and finishing write to the terminal only while this is set.
    m_progressShown = true;
}

void CliHost::ClearProgress()
{
    if (!m_progressShown)
        return;
    WriteError(QStringLiteral("\r\x1b[K"));
    m_progressShown = false;
}

void CliHost::FinishProgress()
{
    if (!m_progressShown)
        return;
    // Unlike ClearProgress, this leaves the last progress line on screen and moves below it.
    WriteError(QStringLiteral("\n"));
    m_progressShown = false;
}
