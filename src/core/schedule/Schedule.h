#pragma once

#include "core/platform/SystemScheduler.h"
#include "core/search/SearchOptions.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// A search that runs by itself: a keyword list kept with it (later edits of the window's list
// do not change it), the run's search options, when it starts and where its files go.
struct Schedule
{
    QString name;
    QStringList keywordLines;
    SearchOptions options;
    TaskTiming timing;
    QString folder; // absolute; the run's project and comparison files go there

    bool operator==(const Schedule& other) const = default;
};

// The longest name a schedule may have.
constexpr int ScheduleNameMaxLength = 60;

// Why a text cannot name a schedule; empty when it can. Names hold letters, digits, spaces, "-"
// and "_", and neither begin nor end with a space (a file name would lose it on Windows):
//   "a schedule name is empty"
//   "'TEXT' is not a schedule name: use letters, digits, spaces, - and _"
//   "'TEXT' is not a schedule name: it begins or ends with a space"
//   "'TEXT' is not a schedule name: Windows keeps it for a device" (CON, NUL, COM1...)
//   "'TEXT' is not a schedule name: it is longer than 60 characters"
QString ScheduleNameProblem(const QString& name);

// Two names of one schedule: the system's schedulers and Windows' files tell no letter case
// apart.
bool SameScheduleName(const QString& a, const QString& b);

// Documents/Korvelo/NAME on Windows, ~/Korvelo/NAME elsewhere.
QString DefaultScheduleFolder(const QString& name);

// "HH:MM" on a 24-hour clock ("7:30" too). Nothing for anything else, with problem set to
// "'TEXT' is not a time: give it as HH:MM, such as 07:30 or 18:00".
std::optional<TaskTiming> ReadDailyTiming(const QString& text, QString& problem);
// A day's English name or its first three letters, in any letter case, and the time as above.
// Nothing for anything else, with problem set to the time's message or to
// "'TEXT' is not a day: give Monday to Sunday, or Mon to Sun".
std::optional<TaskTiming> ReadWeeklyTiming(const QString& day, const QString& time,
                                           QString& problem);

// "daily 07:30" or "weekly Monday 07:30".
QString TimingText(const TaskTiming& timing);

// The first start after the given time, in local time. A start that falls into a skipped hour
// (summer time) comes at the first valid time after it, as the system's schedulers do.
QDateTime NextStart(const TaskTiming& timing, const QDateTime& after);

// The files a run writes in the schedule's folder for the day it started:
// "NAME YYYY-MM-DD.kvo" and "NAME YYYY-MM-DD compare.html".
QString ScheduleProjectFile(const Schedule& schedule, const QDate& day);
QString ScheduleComparisonFile(const Schedule& schedule, const QDate& day);
