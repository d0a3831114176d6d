#pragma once

#include "core/platform/SystemScheduler.h"

#ifdef Q_OS_WIN

// A task per schedule in the folder "Korvelo" of the current user's tasks, through the Task
// Scheduler's COM interface (ITaskService): started with the user's own interactive logon (no
// password kept), a missed start run when the user is next there, the action
// "korvelo-cli.exe schedule run "NAME"".
class WindowsTaskScheduler : public SystemScheduler
{
public:
    TaskStatus Install(const QString& name, const TaskTiming& timing,
                       const QString& program) override;
    bool Remove(const QString& name, QString& problem) override;
    TaskStatus Status(const QString& name) override;

    // The task as the Task Scheduler keeps it (its XML); empty when it holds none.
    QString TaskXml(const QString& name);
};

#endif
