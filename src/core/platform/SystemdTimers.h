#pragma once

#include "core/platform/SystemScheduler.h"

// A systemd user timer and service per schedule in $XDG_CONFIG_HOME/systemd/user/ (else
// ~/.config/systemd/user/), enabled with "systemctl --user". Where no user manager answers (a
// container, a machine without systemd), the units are still written and the status says they
// are not active and how to activate them.
class SystemdTimers : public SystemScheduler
{
public:
    SystemdTimers();

    TaskStatus Install(const QString& name, const TaskTiming& timing,
                       const QString& program) override;
    bool Remove(const QString& name, QString& problem) override;
    TaskStatus Status(const QString& name) override;

    const QString& Folder() const { return m_folder; }
    // The unit file of the schedule, suffix ".timer" or ".service".
    QString UnitFile(const QString& scheduleName, const char* suffix) const;

private:
    TaskStatus NotHeld(const QString& scheduleName, const QString& why) const;

    QString m_folder;
};

// The units' name without its suffix: "korvelo-schedule-" and the name as systemd-escape
// writes it ("My list" gives "korvelo-schedule-My\x20list").
QString SystemdUnitName(const QString& scheduleName);
// OnCalendar's value: "*-*-* 07:30:00", weekly "Mon *-*-* 07:30:00".
QString SystemdCalendar(const TaskTiming& timing);
// The units' texts: a one-shot service that runs program "schedule run NAME", and a persistent
// timer that starts it.
QString SystemdServiceText(const QString& scheduleName, const QString& program);
QString SystemdTimerText(const QString& scheduleName, const TaskTiming& timing);
