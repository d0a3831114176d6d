#include "cli/CliCommands.h"

#include "cli/CliHost.h"
#include "cli/HistoryCommands.h"
#include "cli/Outputs.h"
#include "cli/Terminal.h"
#include "core/UserError.h"
#include "core/files/ProjectFile.h"
#include "core/files/TextFile.h"
#include "core/history/HistorySettings.h"
#include "core/history/HistoryStore.h"
#include "core/platform/HttpClient.h"
#include "core/platform/SecretStore.h"
#include "core/platform/TerminalText.h"
#include "core/quota/FailureWords.h"
#include "core/quota/QuotaMeter.h"
#include "core/quota/QuotaWait.h"
#include "core/search/KeywordList.h"
#include "core/search/RequestBuilding.h"
#include "core/search/SearchRun.h"
#include "core/session/SearchSession.h"
#include "core/table/ResultsModel.h"
#include "core/table/Sorting.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

namespace {

const char* const ApiKeyVariable = "KORVELO_API_KEY";

// The environment variable when it is set and not empty, else the stored key.
QString FindApiKey()
{
    const QString fromEnvironment = qEnvironmentVariable(ApiKeyVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const LoadedKey stored = LoadApiKey();
    if (!stored.error.isEmpty())
        ReportFailure(stored.error);
    return stored.key;
}

enum class ProjectLoad
{
    Unreadable, // nothing loaded (no file, or a fault at its first line): outputs stay untouched
    Partial,    // a fault part way: what loaded before it stays, as in the window
    Loaded
};

// Loads a project for a command; failures are reported on standard error.
ProjectLoad LoadProjectOf(const QString& fileName, QStringList& keywordLines, ResultsModel& model)
{
    TextLines text;
    try {
        text = ReadProjectFile(fileName);
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return ProjectLoad::Unreadable;
    }
    try {
        LoadProject(text, keywordLines, model);
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        // Nothing loaded, as from a file that is no project (a keyword list): an output would
        // only replace a file with an empty table.
        if (keywordLines.isEmpty() && model.RowCount() == 0)
            return ProjectLoad::Unreadable;
        return ProjectLoad::Partial;
    }
    return ProjectLoad::Loaded;
}

int ReportNoApiKey()
{
    WriteError(QStringLiteral(
        "No API key. Set the environment variable KORVELO_API_KEY, or store a key with\n"
        "'korvelo-cli key set' or in the Korvelo window.\n"));
    return ExitUsage;
}

// A line on standard error when the run needs more searches than are left today, unless
// waiting (--wait-for-reset) takes its place; true when it needs more. The run goes on: the count
// cannot see other programs using the key.
bool WarnWhenSearchesRunShort(const QString& apiKey, int searches, const QDateTime& now,
                              bool warn = true)
{
    QuotaMeter meter(HistoryStore::DefaultFileName());
    const QuotaCounts counts = meter.Refresh(apiKey, now);
    const QuotaLimits limits = ReadQuotaLimits();
    if (!RunExceedsSearchesLeft(searches, counts, limits))
        return false;
    if (warn)
        WriteError(SearchesLeftWarning(searches, counts, limits, now, UserTimeDisplay()) +
                   QLatin1Char('\n'));
    return true;
}

} // namespace

SearchOptions GivenSearchOptions(const CliOptions& options)
{
    if (options.searchOptions)
        return *options.searchOptions;
    SearchOptions given;
    given.region = options.region.value_or(QString());
    given.language = options.language.value_or(QString());
    given.details = options.details.value_or(DetailsRequests::PerVideo);
    given.channelSizes = options.channelSizes;
    given.results = options.results.value_or(DefaultResultsPerKeyword);
    given.uploadedAfter = options.uploadedAfter.value_or(QString());
    given.uploadedBefore = options.uploadedBefore.value_or(QString());
    given.length = options.length.value_or(VideoLength::Any);
    given.order = options.order.value_or(ResultOrder::Relevance);
    return given;
}

namespace {

// The options given that differ from a kept run's own, as their flags ("--region"); a resumed
// run goes on with its own.
QStringList ContradictingFlags(const CliOptions& options, const SearchOptions& kept)
{
    QStringList flags;
    if (options.region && *options.region != kept.region)
        flags.append(QStringLiteral("--region"));
    if (options.language && *options.language != kept.language)
        flags.append(QStringLiteral("--language"));
    if (options.details && *options.details != kept.details)
        flags.append(QStringLiteral("--details"));
    if (options.channelSizes && !kept.channelSizes)
        flags.append(QStringLiteral("--channel-sizes"));
    if (options.results && *options.results != kept.results)
        flags.append(QStringLiteral("--results"));
    if (options.uploadedAfter && *options.uploadedAfter != kept.uploadedAfter)
        flags.append(QStringLiteral("--uploaded-after"));
    if (options.uploadedBefore && *options.uploadedBefore != kept.uploadedBefore)
        flags.append(QStringLiteral("--uploaded-before"));
    if (options.length && *options.length != kept.length)
        flags.append(QStringLiteral("--length"));
    if (options.order && *options.order != kept.order)
        flags.append(QStringLiteral("--order"));
    return flags;
}

// --wait-for-reset: says until when, then waits for the quota's reset or a Ctrl+C. After a
// Ctrl+C the run still goes on, and stops before its next search: so it is kept as stopped where
// it was, and --resume takes it up.
void WaitForReset(QuotaClock& clock, const SearchHost& host)
{
    const QDateTime reset = QuotaDayAt(clock.NowUtc()).resetUtc;
    WriteError(QuotaWaitLine(reset, UserTimeDisplay()) + QLatin1Char('\n'));
    WaitForQuotaReset(clock, reset, [&host] { return host.StopRequested(); });
}

// --wait-for-reset: a search that failed with the daily quota used up ends the run for now
// (No, without asking), so that it can go on with that keyword after the reset.
class QuotaWaitingHost : public ForwardingHost
{
public:
    using ForwardingHost::ForwardingHost;

    bool AskYesNo(const QString& question, const FailedRequest& failure) override
    {
        if (IsDailyQuotaFailure(failure)) {
            m_quotaUsedUp = true;
            return false;
        }
        return ForwardingHost::AskYesNo(question, failure);
    }
    bool TakeQuotaUsedUp() { return std::exchange(m_quotaUsedUp, false); }

private:
    bool m_quotaUsedUp = false;
};

} // namespace

int RunQuotaCommand()
{
    const QString apiKey = FindApiKey();
    if (apiKey.isEmpty())
        return ReportNoApiKey();
    const QString historyFile = HistoryStore::DefaultFileName();
    QuotaMeter meter(historyFile);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    WriteOutput(QuotaReport(meter.Refresh(apiKey, now), ReadQuotaLimits(), now, UserTimeDisplay()));
    if (meter.HistoryUnreadable()) {
        WriteError(QStringLiteral("The research history \"%1\" cannot be read: the counts leave "
                                  "out what it holds.\n")
                       .arg(EscapeControlCharacters(historyFile)));
        return ExitFailure;
    }
    return ExitSuccess;
}

namespace {

// Makes the client and sends the first keyword's search ahead, so that the caller's work (opening
// the history) overlaps the server's answer time; the run takes the answer with that search.
// Sent before that work rather than beside it on a thread: the history opens well within a round
// trip, and a thread would only take the processor from the handshake. Nothing is sent without a
// keyword or when the client cannot be made: the run reports that itself.
void SendFirstSearchAhead(const QStringList& lines, const QString& apiKey,
                          const SearchOptions& options, const CliConnection& connection,
                          std::unique_ptr<HttpClient>& client)
{
    const qsizetype first = NextKeywordLine(lines);
    if (first < 0)
        return;
    try {
        client = std::make_unique<HttpClient>(connection.extraCaFile);
    } catch (const UserError&) {
        return;
    }
    client->SendAhead(BuildSearchAddress(lines.at(first), apiKey, options, connection.apiBase));
}

} // namespace

int RunSearchCommand(const CliOptions& options, const CliConnection& connection, qint64* keptRunId)
{
    const QString apiKey = FindApiKey();
    if (apiKey.isEmpty())
        return ReportNoApiKey();

    if (options.resumeRun && options.noHistory) {
        WriteError(QStringLiteral("--resume needs the history: leave out --no-history.\n"));
        return ExitUsage;
    }
    // The run is kept as it goes unless --no-history; a history that cannot be used says so
    // (one line) and the run goes on without it.
    SessionHistory kept;
    kept.enabled = !options.noHistory;
    kept.retentionDays = LoadHistorySettings().retentionDays;
    std::optional<SearchSession> session;
    const auto openSession = [&] {
        session.emplace(RunSource::CommandLine, kept);
        ReportHistoryWarning();
    };

    // A number of days after counts from the run's start, the same for every search of it.
    const SearchOptions given =
        FixedAtStart(GivenSearchOptions(options), QDateTime::currentDateTimeUtc());

    // --resume: the kept run's keyword lines and rows, and where it goes on.
    std::optional<KeptRun> resumed;
    if (options.resumeRun) {
        openSession();
        KeptRunLookup lookup = session->FindKeptRun(options.resumeRun->id);
        if (!lookup.run)
            return ReportResumeRefusal(lookup, options.resumeRun->id.has_value());
        resumed = std::move(lookup.run);
        const QStringList contradicting = ContradictingFlags(options, resumed->options);
        if (!contradicting.isEmpty()) {
            const QString made = resumed->options.IsDefault()
                                     ? QStringLiteral("the default search options")
                                     : SearchOptionsText(resumed->options);
            WriteError(QStringLiteral("run %1 was made with %2, and a resumed run goes on with "
                                      "its own options: leave out %3.\n")
                           .arg(resumed->id)
                           .arg(made, JoinAlternatives(contradicting)
                                          .replace(QLatin1String(" or "), QLatin1String(" and "))));
            return ExitUsage;
        }
    }

    // Both checked, so that every output that cannot be made is reported.
    const bool outputsCreatable = CheckOutputsCreatable(options.outputs);
    if (!CheckOutputsCreatable(options.summaryOutputs) || !outputsCreatable)
        return ExitFailure;

    const bool keywordsFromInput = options.keywordsFile == QLatin1String("-");
    QStringList lines;
    ResultsModel model;
    if (resumed) {
        lines = resumed->keywordLines;
        model.AddChannelSizes(resumed->channelSizes);
        model.AddResultRows(resumed->rows, resumed->extras);
    } else if (options.keywordLines) {
        lines = *options.keywordLines;
    } else {
        try {
            const TextLines text = keywordsFromInput ? ReadTextLines(ReadAllStandardInput())
                                                     : ReadTextFile(options.keywordsFile);
            lines = text.ToStringList();
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            return ExitFailure;
        }
    }

    // Nothing keeps a new run from starting now. Unless it waits for the quota, its first search
    // goes out before the history opens, so that the server's answer time overlaps the start.
    std::unique_ptr<HttpClient> client;
    if (!resumed && !options.waitForReset)
        SendFirstSearchAhead(lines, apiKey, given, connection, client);
    if (!session)
        openSession();

    const FailureAnswer mode =
        options.onFailure.value_or(IsTerminal(stdin) ? FailureAnswer::Ask : FailureAnswer::Stop);
    // With the keyword list on standard input, answers come from the terminal itself.
    std::optional<AnswerInput> answers;
    if (mode == FailureAnswer::Ask)
        answers.emplace(keywordsFromInput);

    const ResumePoint* resumePoint = resumed ? &resumed->resumePoint : nullptr;
    QuotaClock machineClock;
    QuotaClock& clock = connection.clock ? *connection.clock : machineClock;
    const bool runsShort = WarnWhenSearchesRunShort(
        apiKey, SearchesNeeded(lines, resumePoint, resumed ? resumed->options : given),
        clock.NowUtc(), !options.waitForReset);

    CliHost host(lines, model, mode, answers ? &*answers : nullptr, IsTerminal(stderr));
    CliHost::InstallInterruptHandler();
    QuotaWaitingHost waitingHost(host);
    SearchHost& runHost = options.waitForReset ? static_cast<SearchHost&>(waitingHost)
                                               : static_cast<SearchHost&>(host);

    RunOutcome outcome;
    try {
        if (!client)
            client = std::make_unique<HttpClient>(connection.extraCaFile);
        if (options.waitForReset && runsShort)
            WaitForReset(clock, host);
        if (resumed) {
            const std::optional<RunOutcome> continued =
                session->Continue(*resumed, apiKey, *client, runHost, connection.apiBase);
            if (!continued) {
                ReportHistoryWarning();
                WriteError(QStringLiteral("Run %1 could not be taken up.\n").arg(resumed->id));
                return ExitFailure;
            }
            outcome = *continued;
        } else {
            outcome = session->Run(lines, apiKey, *client, runHost, connection.apiBase, given);
        }
        // The daily quota ran out at a search: after the reset the same run goes on with it.
        while (outcome.end == RunEnd::Declined && waitingHost.TakeQuotaUsedUp()) {
            HistoryStore* history = session->History();
            const qint64 runId = session->RunId();
            WaitForReset(clock, host);
            if (history && runId != 0) {
                const KeptRunLookup lookup = session->FindKeptRun(runId);
                const std::optional<RunOutcome> continued =
                    lookup.run ? session->Continue(*lookup.run, apiKey, *client, waitingHost,
                                                   connection.apiBase)
                               : std::nullopt;
                if (!continued) {
                    ReportHistoryWarning();
                    WriteError(QStringLiteral("Run %1 could not be taken up.\n").arg(runId));
                    break;
                }
                outcome = *continued;
            } else {
                // Kept nowhere: it goes on from where it ended.
                ResumePoint point;
                point.lineIndex = outcome.nextLine;
                point.runningNumber = outcome.nextRunningNumber;
                outcome = RunSearch(lines, apiKey, *client, waitingHost, connection.apiBase, &point,
                                    given);
            }
        }
    } catch (const UserError& error) {
        // The client could not be made: nothing was done.
        outcome.end = RunEnd::Failed;
        outcome.message = error.Message();
    }
    host.FinishProgress();
    if (outcome.end == RunEnd::Failed)
        ReportFailure(outcome.message);
    ReportHistoryWarning();

    // A Ctrl+C during the last keyword, which the run then finished, is reported as a stop too.
    // The keywords counted are those handled to their end.
    const bool stopped = outcome.end == RunEnd::Stopped || host.StopRequested();
    if (stopped)
        WriteError(QStringLiteral("Stopped after %1 of %2 keywords.\n")
                       .arg(KeywordCount(lines.mid(0, outcome.nextLine)))
                       .arg(host.KeywordCount()));

    // The rows cost the user's quota: they are written whatever ended the run, while the history
    // closes (both end waiting for the disk). A run stopped before it has rows leaves the outputs
    // as they are: in a job on a schedule they hold the last run's results.
    const bool nothingToWrite = stopped && model.RowCount() == 0;
    std::future<bool> writing = std::async(std::launch::async, [&] {
        if (nothingToWrite)
            return true;
        bool written = WriteOutputs(options.outputs, lines, model);
        // The rows were fetched today.
        if (!WriteSummaryOutputs(options.summaryOutputs, model, QDate::currentDate()))
            written = false;
        return written;
    });
    if (keptRunId)
        *keptRunId = session->RunId();
    session->CloseHistory();
    const bool written = writing.get();
    if (outcome.end != RunEnd::Completed || stopped || !written)
        return ExitFailure;
    return ExitSuccess;
}

namespace {

// The commands that read a project: loads it, then writes its outputs with write (false when one
// could not be written). Exit 1 when the project could not be read in full or a write failed.
int WithProject(
    const CliOptions& options,
    const std::function<bool(const QStringList& keywordLines, ResultsModel& model)>& write)
{
    QStringList keywordLines;
    ResultsModel model;
    const ProjectLoad load = LoadProjectOf(options.projectFile, keywordLines, model);
    if (load == ProjectLoad::Unreadable)
        return ExitFailure;
    const bool written = write(keywordLines, model);
    return load == ProjectLoad::Partial || !written ? ExitFailure : ExitSuccess;
}

} // namespace

int RunConvertCommand(const CliOptions& options)
{
    return WithProject(options, [&](const QStringList& keywordLines, ResultsModel& model) {
        SortState sortState;
        for (int column : options.sortColumns)
            SortResults(model, column, sortState);
        return WriteOutputs(options.outputs, keywordLines, model);
    });
}

int RunSummaryCommand(const CliOptions& options)
{
    return WithProject(options, [&](const QStringList&, ResultsModel& model) {
        return WriteSummaryOutputs(options.summaryOutputs, model,
                                   options.asOf.value_or(QDate::currentDate()));
    });
}

int RunIdeasCommand(const CliOptions& options)
{
    return WithProject(options, [&](const QStringList& keywordLines, ResultsModel& model) {
        return WriteIdeasOutputs(options.ideasOutputs, model, keywordLines, options.minVideos,
                                 options.top);
    });
}

int RunKeySetCommand()
{
    const std::optional<QString> key = ReadSecretLine(QStringLiteral("API key: "));
    if (!key || key->isEmpty()) {
        WriteError(QStringLiteral("API key can not be empty\n"));
        return ExitFailure;
    }
    try {
        SaveApiKey(*key);
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return ExitFailure;
    }
    return ExitSuccess;
}

int RunKeyClearCommand()
{
    try {
        ClearApiKey();
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return ExitFailure;
    }
    return ExitSuccess;
}

int RunKeyCheckCommand(const CliConnection& connection)
{
    const QString apiKey = FindApiKey();
    if (apiKey.isEmpty())
        return ReportNoApiKey();
    HttpResponse response;
    try {
        HttpClient client(connection.extraCaFile);
        response = client.Get(
            BuildDetailsAddress(QString::fromUtf16(KeyCheckVideoId), apiKey, connection.apiBase));
    } catch (const UserError& error) {
        // The client could not be made.
        ReportFailure(error.Message());
        return ExitFailure;
    }
    const QString text = KeyCheckText(response.status, response.body,
                                      QDateTime::currentDateTimeUtc(), UserTimeDisplay());
    if (response.status != 200) {
        WriteError(text + QLatin1Char('\n'));
        return ExitFailure;
    }
    WriteOutput(text + QLatin1Char('\n'));
    return ExitSuccess;
}
