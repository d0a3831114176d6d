/*
 * Checks and builds the parts of a schedule: its name, its default folder, a daily or weekly time
 * read from text and written back as text, the next start after a moment, and the dated files a
 * run writes. ReadWeeklyTiming hands the time to ReadDailyTiming and adds the day.
 * ScheduleNameProblem also decides which schedule files ScheduleBook accepts when it reads them.
 */
#include "core/schedule/Schedule.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

bool IsNameCharacter(QChar c)
{
    // isLetterOrNumber takes any Unicode letter or digit, not only ASCII.
    return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_';
}

} // namespace

QString ScheduleNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("a schedule name is empty");
    // Characters are checked before spaces, so a name holding a "/" gets the character message
    // even when it also ends with a space.
    if (!std::all_of(name.begin(), name.end(), IsNameCharacter))
        return QStringLiteral("'%1' is not a schedule name: use letters, digits, spaces, - and _")
            .arg(name);
    if (name.front() == u' ' || name.back() == u' ')
        return QStringLiteral("'%1' is not a schedule name: it begins or ends with a space")
            .arg(name);
    // The pattern is matched against the whole name in any letter case, so "com1" and "Nul" are
    // refused, while "CON1" and "console" pass.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        return QStringLiteral("'%1' is not a schedule name: Windows keeps it for a device")
            .arg(name);
    // Length is checked last, so a long name with a bad character gets the character message
    // instead. Length is counted in QChar units.
    if (name.size() > ScheduleNameMaxLength)
        return QStringLiteral("'%1' is not a schedule name: it is longer than %2 characters")
            .arg(name)
            .arg(ScheduleNameMaxLength);
    return {};
}

bool SameScheduleName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DefaultScheduleFolder(const QString& name)
{
#ifdef Q_OS_WIN
    const QString base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    const QString base = QDir::homePath();
#endif
    // cleanPath drops doubled separators and resolves "." and ".." segments in the joined path.
    return QDir::cleanPath(base + QStringLiteral("/Korvelo/") + name);
}

std::optional<TaskTiming> ReadDailyTiming(const QString& text, QString& problem)
{
    // One or two hour digits and exactly two minute digits: "7:30" and "07:30" match, "7:3" and
    // "07:300" do not. The range is checked after the match, so "24:00" and "12:60" reach the same
    // message.
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (match.hasMatch()) {
        TaskTiming timing;
        timing.hour = match.captured(1).toInt();
        timing.minute = match.captured(2).toInt();
        if (timing.hour < 24 && timing.minute < 60)
            return timing;
    }
    problem =
        QStringLiteral("'%1' is not a time: give it as HH:MM, such as 07:30 or 18:00").arg(text);
    return std::nullopt;
}

std::optional<TaskTiming> ReadWeeklyTiming(const QString& day, const QString& time,
                                           QString& problem)
{
    int weekday = 0;
    // The full name and its first three letters both match, in any letter case, so "mon" and
    // "MONDAY" give the same day. Weekday stays 0 when nothing matches. NextStart compares it with
    // QDate::dayOfWeek, where 1 is Monday.
    for (int i = 1; i <= 7; ++i) {
        const QString name = WeekdayName(i);
        if (day.compare(name, Qt::CaseInsensitive) == 0 ||
            day.compare(name.left(3), Qt::CaseInsensitive) == 0)
            weekday = i;
    }
    if (weekday == 0) {
        problem =
            QStringLiteral("'%1' is not a day: give Monday to Sunday, or Mon to Sun").arg(day);
        return std::nullopt;
    }
    // The day is checked first, so when both the day and the time are wrong, problem holds the
    // day's message. ReadDailyTiming sets problem only when the time fails.
    std::optional<TaskTiming> timing = ReadDailyTiming(time, problem);
    if (timing) {
        timing->weekly = true;
        timing->weekday = weekday;
    }
    return timing;
}

QString TimingText(const TaskTiming& timing)
{
    // Hour and minute are zero-padded to two digits, so 7 and 5 show as 07:05.
    const QString clock = QStringLiteral("%1:%2")
                              .arg(timing.hour, 2, 10, QLatin1Char('0'))
                              .arg(timing.minute, 2, 10, QLatin1Char('0'));
    if (timing.weekly)
        return QStringLiteral("weekly %1 %2").arg(WeekdayName(timing.weekday), clock);
    return QStringLiteral("daily ") + clock;
}

QDateTime NextStart(const TaskTiming& timing, const QDateTime& after)
{
    // Days are counted in local time, so a weekly start falls on the local weekday. Looking up to
    // 8 days ahead covers a weekly start on today's weekday whose time has already passed: that
    // start is 7 days on.
    const QDateTime local = after.toLocalTime();
    const QTime clock(timing.hour, timing.minute);
    for (int days = 0; days <= 8; ++days) {
        const QDate day = local.date().addDays(days);
        if (timing.weekly && day.dayOfWeek() != timing.weekday)
            continue;
        // Qt moves a time the clocks skip forward past the gap.
        const QDateTime start(day, clock, Qt::LocalTime);
        // Strictly later: a start equal to after is skipped, so asking at the very moment of a
        // start gives the next one.
        if (start > local)
            return start;
    }
    // Reached only when no day in the range gave a later start, for example with a weekday outside
    // 1 to 7. The result is then an invalid QDateTime.
    return {};
}

namespace {

QString DatedFile(const Schedule& schedule, const QDate& day, const QString& tail)
{
    // The date is written as yyyy-MM-dd whatever the locale, so one schedule's files sort by day
    // in a folder listing.
    return schedule.folder + QLatin1Char('/') + schedule.name + QLatin1Char(' ') +
           day.toString(QStringLiteral("yyyy-MM-dd")) + tail;
}

} // namespace

QString ScheduleProjectFile(const Schedule& schedule, const QDate& day)
{
    return DatedFile(schedule, day, QStringLiteral(".kvo"));
}

QString ScheduleComparisonFile(const Schedule& schedule, const QDate& day)
{
    return DatedFile(schedule, day, QStringLiteral(" compare.html"));
}
