/*
 * Implements the schedule commands. Add reads the keyword list, builds a Schedule from the options
 * and registers it through AddSchedule. List prints one tab-separated line per
 * ReadScheduleOverviews entry. Remove checks the name before calling RemoveSchedule. Run takes a
 * per-schedule file lock, saves a "running" record and runs RunSearchCommand while standard error
 * is also copied into a string; it then compares with the previous completed run and saves the
 * final record. The record's completedRunId carries the last successful run id from one run to the
 * next, so each run is compared with the one before it.
 */
#include "cli/ScheduleCommands.h"

#include "cli/HistoryCommands.h"
#include "cli/Outputs.h"
#include "cli/Terminal.h"
#include "core/UserError.h"
#include "core/files/TextFile.h"
#include "core/history/HistoryStore.h"
#include "core/platform/FileLock.h"
#include "core/platform/TerminalText.h"
#include "core/schedule/ScheduleBook.h"
#include "core/search/KeywordList.h"
#include "core/tracking/RunComparison.h"
#include "core/tracking/TrackedRun.h"
#include "core/tracking/TrackingExports.h"
#include "core/tracking/TrackingSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Local time to the minute; an invalid time, such as a missing next start, prints as "-".
QString ClockText(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                          : QStringLiteral("-");
}

QString Escaped(const QString& text)
{
    return EscapeControlCharacters(text);
}

} // namespace

int RunScheduleAddCommand(const CliOptions& options)
{
    Schedule schedule;
    schedule.name = options.scheduleName;
    try {
        schedule.keywordLines = ReadTextFile(options.keywordsFile).ToStringList();
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return ExitFailure;
    }
    // A negative index from NextKeywordLine means the list holds no keyword line, so the schedule
    // is refused before the scheduler is touched.
    if (NextKeywordLine(schedule.keywordLines) < 0) {
        WriteError(QStringLiteral("The keyword list \"%1\" holds no keyword.\n")
                       .arg(Escaped(options.keywordsFile)));
        return ExitFailure;
    }
    schedule.options = GivenSearchOptions(options);
    // options.timing must hold a value here; it is dereferenced without a check.
    schedule.timing = *options.timing;
    // With no folder given, DefaultScheduleFolder derives one from the name; a given folder is
    // stored as an absolute path, so it does not depend on the directory this command ran in.
    schedule.folder = options.scheduleFolder.isEmpty()
                          ? DefaultScheduleFolder(schedule.name)
                          : QFileInfo(options.scheduleFolder).absoluteFilePath();

    const std::unique_ptr<SystemScheduler> scheduler = MakeSystemScheduler();
    TaskStatus status;
    try {
        // AddSchedule reports hard failures by throwing UserError; a returned status that is not
        // active still means the schedule was kept.
        status = AddSchedule(ScheduleBook(), *scheduler, schedule, ScheduledProgram());
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return ExitFailure;
    }
    // A kept but inactive schedule still exits with failure, giving the problem and, when there is
    // one, the remedy.
    if (!status.active) {
        QString text = QStringLiteral("Schedule \"%1\" is kept, but it is not active: %2.\n")
                           .arg(schedule.name, Escaped(status.problem));
        if (!status.remedy.isEmpty())
            text += Escaped(status.remedy) + QLatin1Char('\n');
        WriteError(text);
        return ExitFailure;
    }
    // The next run is computed from the current time and the stored timing, and printed in local
    // time.
    WriteOutput(QStringLiteral("Schedule \"%1\" added: %2, next run %3; its files go to \"%4\".\n")
                    .arg(schedule.name, TimingText(schedule.timing),
                         ClockText(NextStart(schedule.timing, QDateTime::currentDateTime())),
                         Escaped(QDir::toNativeSeparators(schedule.folder))));
    return ExitSuccess;
}

int RunScheduleListCommand()
{
    const std::unique_ptr<SystemScheduler> scheduler = MakeSystemScheduler();
    QString problem;
    // Problems arrive through problem rather than as an exception: the overviews gathered are
    // printed first, and then the problem turns the exit into a failure.
    const QList<ScheduleOverview> overviews =
        ReadScheduleOverviews(ScheduleBook(), *scheduler, QDateTime::currentDateTime(), &problem);
    QString text;
    for (const ScheduleOverview& overview : overviews) {
        const QStringList fields = {
            overview.schedule.name,
            TimingText(overview.schedule.timing),
            ClockText(overview.nextStart),
            overview.lastRun ? ClockText(overview.lastRun->startedUtc) : QStringLiteral("-"),
            Escaped(LastRunStateText(overview.lastRun)),
            overview.task.active ? QStringLiteral("active")
                                 : QStringLiteral("not active: ") + Escaped(overview.task.problem),
        };
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    WriteOutput(text);
    if (!problem.isEmpty()) {
        WriteError(Escaped(problem) + QLatin1Char('\n'));
        return ExitFailure;
    }
    return ExitSuccess;
}

int RunScheduleRemoveCommand(const QString& name)
{
    // The name is checked before a scheduler is made, so an unknown name exits with ExitUsage and
    // the system scheduler is never contacted.
    const ScheduleBook book;
    if (!book.Find(name)) {
        WriteError(QStringLiteral("There is no schedule named \"%1\".\n").arg(name));
        return ExitUsage;
    }
    const std::unique_ptr<SystemScheduler> scheduler = MakeSystemScheduler();
    try {
        RemoveSchedule(book, *scheduler, name);
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return ExitFailure;
    }
    return ExitSuccess;
}

// Example: "10%\r20%\rQuota exceeded\nWould you like to continue? [y/N]\nno (--on-failure stop)\n"
// keeps only "Quota exceeded". The progress line reduces to its last section, the question and its
// answer are dropped, and the empty final piece is skipped.
QString ScheduledFailureWords(const QString& errorText)
{
    QStringList kept;
    for (QString line : errorText.split(QLatin1Char('\n'))) {
        // A progress line ends at its last carriage return.
        line = line.section(QLatin1Char('\r'), -1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("Would you like to continue")) ||
            line.endsWith(QLatin1String("(--on-failure stop)")))
            continue;
        kept.append(line);
    }
    return kept.join(QLatin1Char(' '));
}

namespace {

// Compares the run with the schedule's previous completed run and writes the comparison; false
// after saying why on standard error.
bool WriteScheduleComparison(const Schedule& schedule, qint64 previousRun, qint64 run,
                             const QDate& day)
{
    // The newer run is loaded only when the older one was found. The "no longer in the history"
    // text is added only when the store opened; otherwise ReportHistoryWarning alone speaks.
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    const std::optional<TrackedRun> then = LoadTrackedRun(*store, previousRun);
    const std::optional<TrackedRun> now = then ? LoadTrackedRun(*store, run) : std::nullopt;
    if (!then || !now) {
        ReportHistoryWarning();
        if (store->IsOpen())
            WriteError(QStringLiteral("The schedule's previous run %1 is no longer in the "
                                      "history: there is nothing to compare this run with.\n")
                           .arg(previousRun));
        return false;
    }
    try {
        // The comparison goes to the day's comparison file for the schedule; a UserError while
        // writing it makes the result false.
        ComparisonHtml(CompareRuns(*then, *now, LoadYourChannels()),
                       ScheduleComparisonFile(schedule, day));
    } catch (const UserError& error) {
        ReportFailure(error.Message());
        return false;
    }
    return true;
}

// The run's end as the history kept it.
QString KeptRunState(qint64 runId)
{
    // Run id 0 means no run was kept, so the result is an empty name and the history is not
    // opened.
    if (runId == 0)
        return {};
    const std::unique_ptr<HistoryStore> store = OpenCliHistory();
    const std::optional<RunSummary> run = store->FindRun(runId);
    return run ? RunStateName(run->state) : QString();
}

} // namespace

int RunScheduleRunCommand(const QString& name, const CliConnection& connection)
{
    const ScheduleBook book;
    const std::optional<Schedule> schedule = book.Find(name);
    if (!schedule) {
        WriteError(QStringLiteral("There is no schedule named \"%1\".\n").arg(name));
        return ExitUsage;
    }
    if (!QDir().mkpath(book.Folder())) {
        WriteError(QStringLiteral("The folder \"%1\" cannot be created.\n")
                       .arg(Escaped(QDir::toNativeSeparators(book.Folder()))));
        return ExitFailure;
    }
    // The lock lasts for the whole function. A second start finds it not held and exits without
    // touching the saved record.
    const FileLock lock(book.LockFile(schedule->name));
    if (!lock.IsHeld()) {
        WriteError(QStringLiteral("Schedule \"%1\" is running already.\n").arg(schedule->name));
        return ExitFailure;
    }

    ScheduleRunRecord record;
    record.startedUtc = QDateTime::currentDateTimeUtc();
    record.state = QStringLiteral("running");
    // Only the previous completedRunId is carried over, so the "running" record, saved at once,
    // still names the run to compare with. The previous runId and message are not kept.
    if (const std::optional<ScheduleRunRecord> last = book.LastRun(schedule->name))
        record.completedRunId = last->completedRunId;
    // Saved before the search, so a run that never returns leaves a "running" record behind.
    book.SaveLastRun(schedule->name, record);
    // The local day of the start names both the project and the comparison file, so they match
    // even when a run crosses midnight.
    const QDate day = record.startedUtc.toLocalTime().date();

    QString errorText;
    // Until CopyErrorsTo(nullptr) below, every error text is also appended to errorText, which
    // becomes the failure message. The copy is switched off before errorText goes out of scope.
    CopyErrorsTo(&errorText);
    // Starts as a failure, so a schedule folder that cannot be made ends as "failed".
    int code = ExitFailure;
    bool searched = false;
    qint64 runId = 0;
    if (!QDir().mkpath(schedule->folder)) {
        WriteError(QStringLiteral("The folder \"%1\" cannot be created.\n")
                       .arg(Escaped(QDir::toNativeSeparators(schedule->folder))));
    } else {
        CliOptions run;
        run.keywordLines = schedule->keywordLines;
        run.searchOptions = schedule->options;
        // The run's only output is the day's project file in the schedule folder.
        run.outputs.append(OutputFile{ScheduleProjectFile(*schedule, day), OutputFormat::Project});
        // The question after a failed request is answered with stop, and the run waits for the
        // quota's reset instead of ending.
        run.onFailure = FailureAnswer::Stop;
        run.waitForReset = true;
        code = RunSearchCommand(run, connection, &runId);
        searched = code == ExitSuccess;
        // A comparison needs a successful search, a new run id, and an earlier, different
        // completed run. On the first run completedRunId is 0, so no comparison is made. A failed
        // comparison makes the exit a failure while searched stays true.
        if (searched && runId != 0 && record.completedRunId != 0 &&
            record.completedRunId != runId &&
            !WriteScheduleComparison(*schedule, record.completedRunId, runId, day))
            code = ExitFailure;
    }
    CopyErrorsTo(nullptr);

    record.runId = runId;
    record.endedUtc = QDateTime::currentDateTimeUtc();
    // A run compared with nothing is still the one the next run is compared with.
    if (searched && runId != 0)
        record.completedRunId = runId;
    // Success gives "completed". Otherwise the history's state for runId decides between "stopped"
    // and "failed", and only "failed" keeps the words from standard error. A search whose
    // comparison failed is recorded as failed but still becomes completedRunId.
    if (code == ExitSuccess) {
        record.state = QStringLiteral("completed");
    } else if (KeptRunState(runId) == RunStateName(RunState::Stopped)) {
        record.state = QStringLiteral("stopped");
    } else {
        record.state = QStringLiteral("failed");
        record.message = ScheduledFailureWords(errorText);
    }
    // A schedule removed while it ran keeps no record.
    if (book.Find(schedule->name))
        book.SaveLastRun(schedule->name, record);
    return code;
}
