#pragma once

#include <QString>

#include <memory>

// The system's own scheduler, which starts "korvelo-cli schedule run NAME" at a schedule's times:
// the Task Scheduler on Windows, systemd user timers elsewhere. A thin layer: it knows when and
// what to start, nothing of searches.

// When a task starts, in local time.
struct TaskTiming
{
    bool weekly = false;
    int weekday = 1; // weekly only: 1 Monday ... 7 Sunday (Qt's numbering)
    int hour = 0;
    int minute = 0;

    bool operator==(const TaskTiming& other) const = default;
};

// The English name of a day, 1 Monday ... 7 Sunday, as the schedulers and the schedules name it.
QString WeekdayName(int weekday);

// What the system's scheduler says of a task.
struct TaskStatus
{
    // The scheduler holds the task and will start it. Never true on a guess.
    bool active = false;
    // Why it is not active, in plain words ("no systemd user manager runs here (...)"); empty
    // when active.
    QString problem;
    // What activates it, when the user can do that by hand; may be empty.
    QString remedy;
};

class SystemScheduler
{
public:
    virtual ~SystemScheduler() = default;

    // Puts the task for the schedule name in place (replacing one of that name), to start
    // program with the arguments "schedule run NAME" at timing. The status says whether the
    // scheduler holds it now.
    virtual TaskStatus Install(const QString& name, const TaskTiming& timing,
                               const QString& program) = 0;
    // Takes the task away. False with problem set when the scheduler still holds it.
    virtual bool Remove(const QString& name, QString& problem) = 0;
    virtual TaskStatus Status(const QString& name) = 0;
};

// The scheduler of the system the program runs on.
std::unique_ptr<SystemScheduler> MakeSystemScheduler();

// korvelo-cli beside the running program (korvelo-cli.exe on Windows), which the tasks start.
// A program named korvelo-cli-testable starts itself: tests run the test build.
QString ScheduledProgram();
