#pragma once

#include "core/platform/SystemScheduler.h"

#include <QDateTime>
#include <QString>

// The task of a schedule as the Windows Task Scheduler reads it (its task XML, version 1.2),
// registered whole through ITaskFolder::RegisterTask: a calendar trigger daily or on the
// weekday at the time (its start boundary the first such time on or after now, local time
// without a zone), the user's own interactive logon without a stored password, a start missed
// run when available, on battery too, a start while one runs ignored, and the action program
// "schedule run "NAME"". Every text is escaped.
QString TaskDefinitionXml(const QString& name, const TaskTiming& timing, const QString& program,
                          const QDateTime& now);
