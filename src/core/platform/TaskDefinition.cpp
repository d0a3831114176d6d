#include "core/platform/TaskDefinition.h"

#include <QXmlStreamWriter>

namespace {

QString StartBoundary(const TaskTiming& timing, const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    QDateTime start(local.date(), QTime(timing.hour, timing.minute));
    if (start < local)
        start = start.addDays(1);
    return start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

} // namespace

QString TaskDefinitionXml(const QString& name, const TaskTiming& timing, const QString& program,
                          const QDateTime& now)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartElement(QStringLiteral("Task"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    writer.writeDefaultNamespace(
        QStringLiteral("http://schemas.microsoft.com/windows/2004/02/mit/task"));

    writer.writeStartElement(QStringLiteral("RegistrationInfo"));
    writer.writeTextElement(QStringLiteral("Author"), QStringLiteral("Korvelo"));
    writer.writeTextElement(QStringLiteral("Description"),
                            QStringLiteral("Korvelo schedule ") + name);
    writer.writeEndElement();

    writer.writeStartElement(QStringLiteral("Triggers"));
    writer.writeStartElement(QStringLiteral("CalendarTrigger"));
    writer.writeTextElement(QStringLiteral("StartBoundary"), StartBoundary(timing, now));
    writer.writeTextElement(QStringLiteral("Enabled"), QStringLiteral("true"));
    if (timing.weekly) {
        writer.writeStartElement(QStringLiteral("ScheduleByWeek"));
        writer.writeStartElement(QStringLiteral("DaysOfWeek"));
        writer.writeEmptyElement(WeekdayName(timing.weekday));
        writer.writeEndElement();
        writer.writeTextElement(QStringLiteral("WeeksInterval"), QStringLiteral("1"));
        writer.writeEndElement();
    } else {
        writer.writeStartElement(QStringLiteral("ScheduleByDay"));
        writer.writeTextElement(QStringLiteral("DaysInterval"), QStringLiteral("1"));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();

    // The user's own logon while the user is logged on: no password is kept, and the run reads
    // the key where the user keeps it.
    writer.writeStartElement(QStringLiteral("Principals"));
    writer.writeStartElement(QStringLiteral("Principal"));
    writer.writeAttribute(QStringLiteral("id"), QStringLiteral("Author"));
    writer.writeTextElement(QStringLiteral("LogonType"), QStringLiteral("InteractiveToken"));
    writer.writeTextElement(QStringLiteral("RunLevel"), QStringLiteral("LeastPrivilege"));
    writer.writeEndElement();
    writer.writeEndElement();

    writer.writeStartElement(QStringLiteral("Settings"));
    // A start while the schedule runs would end at once anyway.
    writer.writeTextElement(QStringLiteral("MultipleInstancesPolicy"), QStringLiteral("IgnoreNew"));
    // Laptops on battery run their schedules too.
    writer.writeTextElement(QStringLiteral("DisallowStartIfOnBatteries"), QStringLiteral("false"));
    writer.writeTextElement(QStringLiteral("StopIfGoingOnBatteries"), QStringLiteral("false"));
    // A start missed (the machine off, the user away) runs when the user is next there.
    writer.writeTextElement(QStringLiteral("StartWhenAvailable"), QStringLiteral("true"));
    writer.writeTextElement(QStringLiteral("Enabled"), QStringLiteral("true"));
    writer.writeEndElement();

    writer.writeStartElement(QStringLiteral("Actions"));
    writer.writeAttribute(QStringLiteral("Context"), QStringLiteral("Author"));
    writer.writeStartElement(QStringLiteral("Exec"));
    writer.writeTextElement(QStringLiteral("Command"), program);
    // The name holds no quote: the quotes keep its spaces in one argument.
    writer.writeTextElement(QStringLiteral("Arguments"),
                            QStringLiteral("schedule run \"%1\"").arg(name));
    writer.writeEndElement();
    writer.writeEndElement();

    writer.writeEndElement();
    writer.writeEndDocument();
    // Handed over as UTF-16 text (a BSTR).
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + xml.trimmed() +
           QLatin1Char('\n');
}
