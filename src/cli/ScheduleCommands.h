#pragma once

#include "cli/CliCommands.h"

#include <QString>

// Schedules from the command line: "schedule add", "schedule list", "schedule remove" and
// "schedule run", which the system's scheduler starts.

// Adds the schedule and hands it to the system's scheduler. Exit 0 when the scheduler holds it;
// 1 when it could not be added, or when it is kept but not active ("Schedule \"NAME\" is kept,
// but it is not active: WHY." and what activates it, on standard error).
int RunScheduleAddCommand(const CliOptions& options);
// One line per schedule, tab-separated: name, when ("weekly Monday 07:30"), next run
// ("YYYY-MM-DD HH:MM", local time; "-" when not active), last run's start ("-" before the
// first), how it ended (LastRunStateText), and "active" or "not active: WHY".
int RunScheduleListCommand();
// Exit 2 for an unknown name ("There is no schedule named \"NAME\".").
int RunScheduleRemoveCommand(const QString& name);
// Searches the schedule's keyword list with its options, waiting for the quota's reset when
// needed, keeps the run in the history, writes "DIR/NAME YYYY-MM-DD.kvo" and, after a completed
// run before it, "DIR/NAME YYYY-MM-DD compare.html"; records how it ended. A second start of a
// schedule that is running ends at once: "Schedule \"NAME\" is running already." (exit 1).
int RunScheduleRunCommand(const QString& name, const CliConnection& connection);

// The plain words of a failed run from what it wrote to standard error: its lines without the
// question after a failed request and its answer, joined by blanks (a request that got no
// response says so on the line before its question).
QString ScheduledFailureWords(const QString& errorText);
