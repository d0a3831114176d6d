// The task XML a schedule hands to the Windows Task Scheduler, read as the Task Scheduler reads
// it: its namespace and version, elements in the order the task schema sets, the trigger, the
// logon, the settings and the action, texts escaped.

#include "core/platform/TaskDefinition.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Each element's path ("Task/Triggers/CalendarTrigger") with its text, in document order.
QList<QPair<QString, QString>> Elements(const QString& xml, QString& error)
{
    QList<QPair<QString, QString>> elements;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Any element outside the task namespace sets the error, and a later one overwrites an
            // earlier message.
            if (reader.namespaceUri() !=
                QLatin1String("http://schemas.microsoft.com/windows/2004/02/mit/task"))
                error = QStringLiteral("outside the task namespace: ") + reader.name().toString();
            path.append(reader.name().toString());
            // Each start pushes its name and appends its path with empty text, so the list follows
            // document order and a repeated path appears once per element.
            elements.append({path.join(QLatin1Char('/')), QString()});
            break;
        case QXmlStreamReader::EndElement:
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Indentation whitespace is skipped. Other text goes to the element opened last,
            // already unescaped by the reader; "Command", for example, gets the program path.
            if (!reader.isWhitespace())
                elements.last().second = reader.text().toString();
            break;
        default:
            break;
        }
    }
    // A parse error overwrites any namespace message.
    if (reader.hasError())
        error = reader.errorString();
    return elements;
}

} // namespace

class TaskDefinitionTest : public QObject
{
    Q_OBJECT

private slots:
    void weeklyTask();
    void dailyTaskStartsTomorrowOncePassed();
};

void TaskDefinitionTest::weeklyTask()
{
    // "&", "<" and ">" must be escaped in the XML; comparing against this raw string shows that
    // the reader gets them back.
    const QString program = QStringLiteral("C:\\Users\\Ann & Bob\\<Korvelo>\\korvelo-cli.exe");
    // Weekly on day 7 at 07:30, with the reference time at 09:00. The expected StartBoundary is
    // the following day at 07:30, and the day element is Sunday.
    const QString xml = TaskDefinitionXml(QStringLiteral("Weekly cats"), TaskTiming{true, 7, 7, 30},
                                          program, QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")));
    QString error;
    const QList<QPair<QString, QString>> elements = Elements(xml, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QList<QPair<QString, QString>> expected = {
        {"Task", ""},
        {"Task/RegistrationInfo", ""},
        {"Task/RegistrationInfo/Author", "Korvelo"},
        {"Task/RegistrationInfo/Description", "Korvelo schedule Weekly cats"},
        {"Task/Triggers", ""},
        {"Task/Triggers/CalendarTrigger", ""},
        {"Task/Triggers/CalendarTrigger/StartBoundary", "2026-12-17T07:30:00"},
        {"Task/Triggers/CalendarTrigger/Enabled", "true"},
        {"Task/Triggers/CalendarTrigger/ScheduleByWeek", ""},
        {"Task/Triggers/CalendarTrigger/ScheduleByWeek/DaysOfWeek", ""},
        {"Task/Triggers/CalendarTrigger/ScheduleByWeek/DaysOfWeek/Sunday", ""},
        {"Task/Triggers/CalendarTrigger/ScheduleByWeek/WeeksInterval", "1"},
        {"Task/Principals", ""},
        {"Task/Principals/Principal", ""},
        {"Task/Principals/Principal/LogonType", "InteractiveToken"},
        {"Task/Principals/Principal/RunLevel", "LeastPrivilege"},
        {"Task/Settings", ""},
        {"Task/Settings/MultipleInstancesPolicy", "IgnoreNew"},
        {"Task/Settings/DisallowStartIfOnBatteries", "false"},
        {"Task/Settings/StopIfGoingOnBatteries", "false"},
        {"Task/Settings/StartWhenAvailable", "true"},
        {"Task/Settings/Enabled", "true"},
        {"Task/Actions", ""},
        {"Task/Actions/Exec", ""},
        {"Task/Actions/Exec/Command", program},
        {"Task/Actions/Exec/Arguments", "schedule run \"Weekly cats\""},
    };
    // The whole list is compared, so element order, missing elements and extra elements all fail
    // the test.
    QCOMPARE(elements, expected);
    // Attributes are checked as substrings because Elements records no attributes.
    QVERIFY(xml.contains(QStringLiteral("<Task version=\"1.2\"")));
    QVERIFY(xml.contains(QStringLiteral("<Principal id=\"Author\">")));
    QVERIFY(xml.contains(QStringLiteral("<Actions Context=\"Author\">")));
}

void TaskDefinitionTest::dailyTaskStartsTomorrowOncePassed()
{
    // Daily at 06:00 with the reference time at 09:00 of the same day. Since 06:00 has passed, the
    // boundary moves to the next day, which here is also in the next year.
    const QString xml =
        TaskDefinitionXml(QStringLiteral("d"), TaskTiming{false, 1, 6, 0}, QStringLiteral("k.exe"),
                          QDateTime(QDate(2026, 12, 31), QTime(9, 0)));
    QString error;
    const QList<QPair<QString, QString>> elements = Elements(xml, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(
        elements.contains({"Task/Triggers/CalendarTrigger/StartBoundary", "2027-01-01T06:00:00"}));
    // A daily timing uses ScheduleByDay with an interval of 1 in place of ScheduleByWeek.
    QVERIFY(elements.contains({"Task/Triggers/CalendarTrigger/ScheduleByDay/DaysInterval", "1"}));
}

QTEST_GUILESS_MAIN(TaskDefinitionTest)
#include "tst_TaskDefinition.moc"
