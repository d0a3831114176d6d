/*
 * Keeps each schedule as a JSON file named after it in the book's folder, with a second file
 * beside it recording the last run, and ties adding and removing to the system's scheduler. Find,
 * Add and Remove each go through List, so every call rereads the folder and matches names without
 * regard to letter case. AddSchedule writes the file before installing the task, and
 * RemoveSchedule takes the task away before the files. In this order, a failure in either step
 * does not leave a scheduler task whose schedule file is already gone.
 */
#include "core/schedule/ScheduleBook.h"

#include "core/UserError.h"
#include "core/history/HistoryColumns.h"
#include "core/platform/FileLock.h"
#include "core/platform/SystemScheduler.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// List compares a file's name with the name inside it plus this suffix.
const QString ScheduleSuffix = QStringLiteral(".json");

// The options under the history's column names, so that options added to a run are kept with a
// schedule alike; a name missing from an older file reads as NULL, that is as the default.
QJsonObject OptionsObject(const SearchOptions& options)
{
    // OptionsColumns is a list joined by ", ". Names and values are paired by position, and the
    // loop stops at the end of the shorter list.
    const QStringList names = OptionsColumns().split(QStringLiteral(", "));
    const QVariantList values = OptionsValues(options);
    QJsonObject object;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i)
        object.insert(names[i], QJsonValue::fromVariant(values[i]));
    return object;
}

SearchOptions OptionsOfObject(const QJsonObject& object)
{
    QVariantList values;
    for (const QString& name : OptionsColumns().split(QStringLiteral(", ")))
        values.append(object.contains(name) ? object.value(name).toVariant() : QVariant());
    return OptionsOfValues(values);
}

QJsonObject ScheduleObject(const Schedule& schedule)
{
    // These keys are the ones ScheduleOfObject reads. If a key is renamed in only one of the two,
    // saved schedules either fail that function's checks or load with its default values.
    return {
        {QStringLiteral("name"), schedule.name},
        {QStringLiteral("keywordLines"), QJsonArray::fromStringList(schedule.keywordLines)},
        {QStringLiteral("options"), OptionsObject(schedule.options)},
        {QStringLiteral("weekly"), schedule.timing.weekly},
        {QStringLiteral("weekday"), schedule.timing.weekday},
        {QStringLiteral("hour"), schedule.timing.hour},
        {QStringLiteral("minute"), schedule.timing.minute},
        {QStringLiteral("folder"), schedule.folder},
    };
}

std::optional<Schedule> ScheduleOfObject(const QJsonObject& object)
{
    // Defaults for missing values are picked against the check below: a missing name reads as
    // empty and a missing hour or minute as -1, so each of these is refused. A missing weekday
    // reads as 1 and a missing weekly flag as false, and both pass.
    Schedule schedule;
    schedule.name = object.value(QStringLiteral("name")).toString();
    for (const QJsonValue& line : object.value(QStringLiteral("keywordLines")).toArray())
        schedule.keywordLines.append(line.toString());
    schedule.options = OptionsOfObject(object.value(QStringLiteral("options")).toObject());
    schedule.timing.weekly = object.value(QStringLiteral("weekly")).toBool();
    schedule.timing.weekday = object.value(QStringLiteral("weekday")).toInt(1);
    schedule.timing.hour = object.value(QStringLiteral("hour")).toInt(-1);
    schedule.timing.minute = object.value(QStringLiteral("minute")).toInt(-1);
    schedule.folder = object.value(QStringLiteral("folder")).toString();
    const TaskTiming& timing = schedule.timing;
    // The weekday range is checked whether or not the timing is weekly. An empty keyword list
    // passes.
    if (!ScheduleNameProblem(schedule.name).isEmpty() || schedule.folder.isEmpty() ||
        timing.hour < 0 || timing.hour > 23 || timing.minute < 0 || timing.minute > 59 ||
        timing.weekday < 1 || timing.weekday > 7)
        return std::nullopt;
    return schedule;
}

std::optional<QJsonObject> ReadObject(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 1 << 24 bytes are read. Text that is not JSON, or JSON whose top level is an array
    // or a single value, counts as no object.
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 24));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

void WriteObject(const QString& fileName, const QJsonObject& object)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        throw UserError(QStringLiteral("The schedule cannot be written to \"%1\": %2")
                            .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

QString RecordTime(const QDateTime& time)
{
    // Times are stored in UTC with milliseconds, the form LastRun reads back with
    // Qt::ISODateWithMs. An invalid time, such as the end of a running run, is stored as an empty
    // string and reads back as invalid.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

} // namespace

QString ScheduleBook::DefaultFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty data location gives an empty folder, which Add refuses before it creates anything.
    return data.isEmpty() ? QString() : data + QStringLiteral("/schedules");
}

ScheduleBook::ScheduleBook(const QString& folder) : m_folder(folder) {}

QString ScheduleBook::FileOf(const QString& name, const char* suffix) const
{
    // The name goes into the path as given. Remove and RemoveSchedule pass the spelling Find
    // returns, so the path matches the stored file's letter case.
    return m_folder + QLatin1Char('/') + name + QLatin1String(suffix);
}

QString ScheduleBook::LockFile(const QString& name) const
{
    return FileOf(name, ".lock");
}

QList<Schedule> ScheduleBook::List(QString* problem) const
{
    QList<Schedule> schedules;
    const QDir folder(m_folder);
    for (const QString& entry :
         folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable)) {
        if (entry.endsWith(QLatin1String(".last.json")))
            continue;
        const std::optional<QJsonObject> object = ReadObject(folder.filePath(entry));
        // A file that is not a JSON object, one that fails ScheduleOfObject's checks, and one
        // whose inner name differs from its file name, even only in letter case, are all reported
        // with the same message.
        const std::optional<Schedule> schedule = object ? ScheduleOfObject(*object) : std::nullopt;
        // The file's name is the schedule's: a file renamed by hand names no schedule.
        if (schedule && schedule->name + ScheduleSuffix == entry)
            schedules.append(*schedule);
        else if (problem)
            *problem = QStringLiteral("The schedule file \"%1\" cannot be read.")
                           .arg(QDir::toNativeSeparators(folder.filePath(entry)));
    }
    // Names are sorted by the default locale's collation, not by character code.
    QCollator collator;
    std::sort(schedules.begin(), schedules.end(),
              [&collator](const Schedule& a, const Schedule& b) {
                  return collator.compare(a.name, b.name) < 0;
              });
    return schedules;
}

std::optional<Schedule> ScheduleBook::Find(const QString& name) const
{
    // Every schedule file is read and parsed on each call. The first match in List's sorted order
    // wins.
    for (const Schedule& schedule : List()) {
        if (SameScheduleName(schedule.name, name))
            return schedule;
    }
    return std::nullopt;
}

void ScheduleBook::Add(const Schedule& schedule) const
{
    // The check goes through Find, so a kept "News" blocks adding "news", and the message gives
    // the kept spelling.
    if (const std::optional<Schedule> kept = Find(schedule.name))
        throw UserError(QStringLiteral("A schedule named \"%1\" exists already.").arg(kept->name));
    // mkpath also succeeds when the folder exists already, so this throws only when no folder is
    // set or the folder cannot be made.
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        throw UserError(QStringLiteral("The schedule cannot be written to \"%1\": the folder "
                                       "cannot be created")
                            .arg(QDir::toNativeSeparators(m_folder)));
    // Any last-run file left by an earlier schedule of the same name is deleted first. Without
    // this, the new schedule would show that run and compare its next run with that run's
    // completed one.
    QFile::remove(FileOf(schedule.name, ".last.json"));
    WriteObject(FileOf(schedule.name, ".json"), ScheduleObject(schedule));
}

void ScheduleBook::Remove(const QString& name) const
{
    const std::optional<Schedule> kept = Find(name);
    if (!kept)
        throw UserError(QStringLiteral("There is no schedule named \"%1\".").arg(name));
    // Each file is tried in turn, and a missing one is not an error. The schedule file goes first,
    // so a failure on the second leaves the schedule gone and its last-run file behind.
    for (const char* suffix : {".json", ".last.json"}) {
        QFile file(FileOf(kept->name, suffix));
        if (file.exists() && !file.remove())
            throw UserError(
                QStringLiteral("\"%1\" cannot be removed: %2")
                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
}

std::optional<ScheduleRunRecord> ScheduleBook::LastRun(const QString& name) const
{
    // No file, bad JSON, or (below) a start time that does not parse all read as not run yet.
    const std::optional<QJsonObject> object = ReadObject(FileOf(name, ".last.json"));
    if (!object)
        return std::nullopt;
    ScheduleRunRecord record;
    record.startedUtc = QDateTime::fromString(object->value(QStringLiteral("started")).toString(),
                                              Qt::ISODateWithMs);
    record.endedUtc =
        QDateTime::fromString(object->value(QStringLiteral("ended")).toString(), Qt::ISODateWithMs);
    record.state = object->value(QStringLiteral("state")).toString();
    record.message = object->value(QStringLiteral("message")).toString();
    // toInteger gives 0 for a missing key, the value a record with no run kept in the history
    // carries.
    record.runId = object->value(QStringLiteral("run")).toInteger();
    record.completedRunId = object->value(QStringLiteral("completedRun")).toInteger();
    if (!record.startedUtc.isValid())
        return std::nullopt;
    // Left running by a program that is gone.
    if (record.state == QLatin1String("running") &&
        CheckFileLock(LockFile(name)) == LockState::Free)
        record.state = QStringLiteral("interrupted");
    return record;
}

bool ScheduleBook::SaveLastRun(const QString& name, const ScheduleRunRecord& record) const
{
    try {
        // Each call replaces the whole file, and a failed write becomes false instead of an
        // exception.
        WriteObject(FileOf(name, ".last.json"),
                    {{QStringLiteral("started"), RecordTime(record.startedUtc)},
                     {QStringLiteral("ended"), RecordTime(record.endedUtc)},
                     {QStringLiteral("state"), record.state},
                     {QStringLiteral("message"), record.message},
                     {QStringLiteral("run"), record.runId},
                     {QStringLiteral("completedRun"), record.completedRunId}});
    } catch (const UserError&) {
        return false;
    }
    return true;
}

QList<ScheduleOverview> ReadScheduleOverviews(const ScheduleBook& book, SystemScheduler& scheduler,
                                              const QDateTime& now, QString* problem)
{
    QList<ScheduleOverview> overviews;
    // Problem comes from List. Each schedule then costs one scheduler query and one read of its
    // last-run file.
    for (const Schedule& schedule : book.List(problem)) {
        ScheduleOverview overview;
        overview.schedule = schedule;
        overview.task = scheduler.Status(schedule.name);
        if (overview.task.active)
            overview.nextStart = NextStart(schedule.timing, now);
        overview.lastRun = book.LastRun(schedule.name);
        overviews.append(overview);
    }
    return overviews;
}

QString LastRunStateText(const std::optional<ScheduleRunRecord>& record)
{
    if (!record)
        return QStringLiteral("not run yet");
    // A failure with no message shows as plain "failed". Any other state, including one not listed
    // here, is shown as it was stored.
    if (record->state == QLatin1String("failed") && !record->message.isEmpty())
        return QStringLiteral("failed: ") + record->message;
    return record->state;
}

TaskStatus AddSchedule(const ScheduleBook& book, SystemScheduler& scheduler,
                       const Schedule& schedule, const QString& program)
{
    // Add throws before the scheduler is touched, so a duplicate or unwritable schedule installs
    // no task. The file is written before Install is called, and nothing here removes it
    // afterwards.
    book.Add(schedule);
    return scheduler.Install(schedule.name, schedule.timing, program);
}

void RemoveSchedule(const ScheduleBook& book, SystemScheduler& scheduler, const QString& name)
{
    const std::optional<Schedule> kept = book.Find(name);
    if (!kept)
        throw UserError(QStringLiteral("There is no schedule named \"%1\".").arg(name));
    QString problem;
    // Find supplies the stored spelling, which AddSchedule used for Install, so the task is found
    // even when name differs in letter case.
    if (!scheduler.Remove(kept->name, problem))
        throw UserError(QStringLiteral("The system's scheduler still holds \"%1\": %2")
                            .arg(kept->name, problem));
    // This runs only after the scheduler has let go of the task. If it throws, the task is already
    // gone while the files remain.
    book.Remove(kept->name);
}
