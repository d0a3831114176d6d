/*
 * Keeps one systemd user timer and one one-shot service per schedule as unit files in the user's
 * config folder, and drives them through "systemctl --user". Install writes both files, reloads
 * systemd, enables the timer, then reports through Status. Remove disables the timer, deletes both
 * files, reloads and checks that the timer is no longer active. Status needs both files present,
 * then reads "systemctl is-active" and turns each answer into a problem and a manual remedy
 * through NotHeld. Every method derives its file and unit names from the schedule name through
 * SystemdUnitName.
 */
#include "core/platform/SystemdTimers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Applies separately to starting and to finishing, so one call may wait up to twice this long.
constexpr int SystemctlTimeoutMs = 30000;

// Inside a double-quoted word of a unit file: backslashes and quotes escaped, and the specifier
// sign doubled, so that the text reaches the program as it is. "$" stays: systemd expands no
// variable in the program's path, and a schedule's name holds none.
QString QuotedUnitWord(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('%'), QLatin1String("%%"));
    // Backslash and quote escaped, "%" doubled: a program path containing a quote comes out as \"
    // inside the word.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// started stays false when systemctl could not be launched. exitCode stays -1 then, and also on a
// crash or a timeout.
struct Systemctl
{
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Systemctl RunSystemctl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    Systemctl result;
    if (!process.waitForStarted(SystemctlTimeoutMs))
        return result;
    result.started = true;
    if (!process.waitForFinished(SystemctlTimeoutMs)) {
        process.kill();
        // Waits after the kill so the process is gone before QProcess is destroyed.
        process.waitForFinished();
        result.err = QStringLiteral("systemctl did not answer");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Only the first line of the error output is kept, since it is placed inside one-line
    // messages.
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed().section(u'\n', 0, 0);
    return result;
}

bool WriteUnitFile(const QString& fileName, const QString& text, QString& problem)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old unit in place.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    problem = QStringLiteral("\"%1\" cannot be written (%2)")
                  .arg(QDir::toNativeSeparators(fileName), file.errorString());
    return false;
}

} // namespace

QString SystemdUnitName(const QString& scheduleName)
{
    // systemd-escape's rule: letters, digits, ":", "_" and "." (not first) stay, every other
    // byte of the UTF-8 text becomes \xNN.
    QString escaped;
    const QByteArray bytes = scheduleName.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // char may be signed: bytes of non-ASCII letters fail every test here and get one \xNN
        // escape per UTF-8 byte. A leading "." becomes \x2e.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == ':' || c == '_' || (c == '.' && i > 0);
        if (kept)
            escaped += QLatin1Char(c);
        else
            escaped += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("korvelo-schedule-") + escaped;
}

QString SystemdCalendar(const TaskTiming& timing)
{
    // Hour 7 and minute 5 give "*-*-* 07:05:00"; seconds are always zero.
    const QString time = QStringLiteral("*-*-* %1:%2:00")
                             .arg(timing.hour, 2, 10, QLatin1Char('0'))
                             .arg(timing.minute, 2, 10, QLatin1Char('0'));
    if (!timing.weekly)
        return time;
    // A weekday of 3 gives "Wed *-*-* ..."; the first three letters of the English name are the
    // abbreviation systemd accepts.
    return WeekdayName(timing.weekday).left(3) + QLatin1Char(' ') + time;
}

QString SystemdServiceText(const QString& scheduleName, const QString& program)
{
    // The name goes unquoted into Description, and quoted through QuotedUnitWord into ExecStart,
    // where it is passed to the program.
    return QStringLiteral("[Unit]\n"
                          "Description=Korvelo schedule %1\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "ExecStart=%2 schedule run %3\n")
        .arg(scheduleName, QuotedUnitWord(program), QuotedUnitWord(scheduleName));
}

QString SystemdTimerText(const QString& scheduleName, const TaskTiming& timing)
{
    // Persistent: a start missed while the machine was off or the user away runs at the next
    // chance.
    return QStringLiteral("[Unit]\n"
                          "Description=Korvelo schedule %1\n"
                          "\n"
                          "[Timer]\n"
                          "OnCalendar=%2\n"
                          "Persistent=true\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n")
        .arg(scheduleName, SystemdCalendar(timing));
}

// GenericConfigLocation follows XDG_CONFIG_HOME, else ~/.config.
SystemdTimers::SystemdTimers()
    : m_folder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/systemd/user"))
{
}

QString SystemdTimers::UnitFile(const QString& scheduleName, const char* suffix) const
{
    return m_folder + QLatin1Char('/') + SystemdUnitName(scheduleName) + QLatin1String(suffix);
}

TaskStatus SystemdTimers::NotHeld(const QString& scheduleName, const QString& why) const
{
    TaskStatus status;
    status.problem = why;
    // The manual steps for when systemctl cannot do them here: reload, then enable and start the
    // timer.
    status.remedy = QStringLiteral("Its timer is written in \"%1\"; where a systemd user manager "
                                   "runs, activate it with: systemctl --user daemon-reload && "
                                   "systemctl --user enable --now '%2.timer'")
                        .arg(QDir::toNativeSeparators(m_folder), SystemdUnitName(scheduleName));
    return status;
}

TaskStatus SystemdTimers::Install(const QString& name, const TaskTiming& timing,
                                  const QString& program)
{
    TaskStatus status;
    if (!QDir().mkpath(m_folder)) {
        status.problem = QStringLiteral("the folder \"%1\" cannot be created")
                             .arg(QDir::toNativeSeparators(m_folder));
        return status;
    }
    // The service is written before the timer. If either write fails, status carries
    // WriteUnitFile's message and systemctl is not run.
    if (!WriteUnitFile(UnitFile(name, ".service"), SystemdServiceText(name, program),
                       status.problem) ||
        !WriteUnitFile(UnitFile(name, ".timer"), SystemdTimerText(name, timing), status.problem))
        return status;
    const Systemctl reload = RunSystemctl({QStringLiteral("daemon-reload")});
    // Enabling is tried only after a successful reload. Its outcome is not checked here, because
    // Status reports whether the timer is active.
    if (reload.started && reload.exitCode == 0)
        RunSystemctl({QStringLiteral("enable"), QStringLiteral("--now"),
                      SystemdUnitName(name) + QStringLiteral(".timer")});
    return Status(name);
}

bool SystemdTimers::Remove(const QString& name, QString& problem)
{
    const QString timer = SystemdUnitName(name) + QStringLiteral(".timer");
    // The disable result is ignored: the timer may never have been enabled, or no user manager may
    // be running. The files are removed either way.
    RunSystemctl({QStringLiteral("disable"), QStringLiteral("--now"), timer});
    for (const char* suffix : {".timer", ".service"}) {
        QFile file(UnitFile(name, suffix));
        if (file.exists() && !file.remove()) {
            problem = QStringLiteral("\"%1\" cannot be removed (%2)")
                          .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            return false;
        }
    }
    // Reloads so systemd drops the deleted units before the final check.
    RunSystemctl({QStringLiteral("daemon-reload")});
    if (Status(name).active) {
        problem = QStringLiteral("systemd still runs the timer %1").arg(timer);
        return false;
    }
    return true;
}

TaskStatus SystemdTimers::Status(const QString& name)
{
    TaskStatus status;
    // Either file missing counts as not installed, and systemctl is not asked at all.
    if (!QFile::exists(UnitFile(name, ".timer")) || !QFile::exists(UnitFile(name, ".service"))) {
        status.problem =
            QStringLiteral("its timer is not in \"%1\"").arg(QDir::toNativeSeparators(m_folder));
        status.remedy = QStringLiteral("Add the schedule again to write it.");
        return status;
    }
    const QString timer = SystemdUnitName(name) + QStringLiteral(".timer");
    const Systemctl check = RunSystemctl({QStringLiteral("is-active"), timer});
    // started false means systemctl could not be launched, not that the timer is off.
    if (!check.started) {
        status = NotHeld(name, QStringLiteral("systemctl was not found, so systemd does not run "
                                              "timers here"));
    } else if (check.exitCode == 0 && check.out == QLatin1String("active")) {
        status.active = true;
    } else if (check.out.isEmpty()) {
        // No state at all: no user manager answered.
        status =
            NotHeld(name, QStringLiteral("no systemd user manager runs here (%1)")
                              .arg(check.err.isEmpty() ? QStringLiteral("no answer") : check.err));
    } else {
        // Any other state systemctl prints, such as "inactive" or "failed", is reported as given.
        status = NotHeld(name, QStringLiteral("systemd holds the timer as %1").arg(check.out));
    }
    return status;
}

#ifndef Q_OS_WIN

std::unique_ptr<SystemScheduler> MakeSystemScheduler()
{
    // On every platform but Windows, the scheduler is systemd user timers.
    return std::make_unique<SystemdTimers>();
}

#endif
