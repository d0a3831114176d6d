#pragma once

#include "core/schedule/Schedule.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class SystemScheduler;

// How a schedule's last run went, as "schedule run" records it.
struct ScheduleRunRecord
{
    QDateTime startedUtc;
    QDateTime endedUtc; // invalid while running
    // "running", "completed", "failed" or "stopped"; a record left "running" by a program that
    // ended without finishing reads as "interrupted".
    QString state;
    QString message;  // the failure in plain words, as the run wrote it
    qint64 runId = 0; // the run in the history; 0 when none was kept
    // The newest completed run of the schedule: the next run is compared with it.
    qint64 completedRunId = 0;
};

// The schedules of the user, one file each in a folder beside the history: the schedule
// ("NAME.json", its search options under the history's own column names), its last run
// ("NAME.last.json") and the lock a running schedule holds ("NAME.lock").
class ScheduleBook
{
public:
    // The per-user data folder's "schedules".
    static QString DefaultFolder();
    explicit ScheduleBook(const QString& folder = DefaultFolder());

    const QString& Folder() const { return m_folder; }

    // Every schedule, by name. A file that cannot be read is left out, with problem set to
    // "The schedule file \"FILE\" cannot be read." (the last such file).
    QList<Schedule> List(QString* problem = nullptr) const;
    // The schedule of that name, letter case ignored; nothing when there is none.
    std::optional<Schedule> Find(const QString& name) const;
    // Writes the schedule. Throws UserError "A schedule named \"NAME\" exists already." when
    // adding a name that differs from one kept only in letter case, or "The schedule cannot be
    // written to \"FILE\": REASON".
    void Add(const Schedule& schedule) const;
    // Removes the schedule's files. Throws UserError "There is no schedule named \"NAME\"." or
    // "\"FILE\" cannot be removed: REASON".
    void Remove(const QString& name) const;

    // Nothing when the schedule has not run yet.
    std::optional<ScheduleRunRecord> LastRun(const QString& name) const;
    // False when it could not be written.
    bool SaveLastRun(const QString& name, const ScheduleRunRecord& record) const;
    QString LockFile(const QString& name) const;

private:
    QString FileOf(const QString& name, const char* suffix) const;

    QString m_folder;
};

// A schedule as the list and the window show it.
struct ScheduleOverview
{
    Schedule schedule;
    TaskStatus task;
    QDateTime nextStart; // local; invalid when the system's scheduler does not hold it
    std::optional<ScheduleRunRecord> lastRun;
};

QList<ScheduleOverview> ReadScheduleOverviews(const ScheduleBook& book, SystemScheduler& scheduler,
                                              const QDateTime& now, QString* problem = nullptr);

// How the last run ended, in words: "not run yet", "running", "completed", "stopped",
// "interrupted" (its program ended without finishing), or "failed: WORDS".
QString LastRunStateText(const std::optional<ScheduleRunRecord>& record);

// Adds the schedule and hands it to the system's scheduler (program: what the task starts).
// Throws UserError as ScheduleBook::Add. The status says whether the scheduler holds it.
TaskStatus AddSchedule(const ScheduleBook& book, SystemScheduler& scheduler,
                       const Schedule& schedule, const QString& program);
// Takes the task from the system's scheduler, then removes the schedule. Throws UserError as
// ScheduleBook::Remove, or "The system's scheduler still holds \"NAME\": WHY" (the schedule
// stays).
void RemoveSchedule(const ScheduleBook& book, SystemScheduler& scheduler, const QString& name);
