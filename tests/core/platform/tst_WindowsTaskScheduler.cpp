// The Task Scheduler of Windows through its COM interface: a schedule's task is made in the
// folder Korvelo of the user's tasks, read back with its trigger, action and settings, and
// deleted.

#include "core/platform/WindowsTaskScheduler.h"

#include <QXmlStreamReader>
#include <QtTest>

#include <windows.h>

namespace {

// The text of each element of the task's XML, by its path ("Triggers/CalendarTrigger/...").
QHash<QString, QString> ElementTexts(const QString& xml)
{
    QHash<QString, QString> texts;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            path.append(reader.name().toString());
            // An empty element (a day of the week) is there with an empty text.
            if (path.size() > 1)
                texts.insert(path.mid(1).join(QLatin1Char('/')), QString());
            break;
        case QXmlStreamReader::EndElement:
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace() && path.size() > 1)
                texts.insert(path.mid(1).join(QLatin1Char('/')), reader.text().toString());
            break;
        default:
            break;
        }
    }
    texts.insert(QStringLiteral("error"), reader.errorString());
    return texts;
}

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

class WindowsTaskSchedulerTest : public QObject
{
    Q_OBJECT

private slots:
    void taskIsHeldReadBackAndDeleted_data();
    void taskIsHeldReadBackAndDeleted();
};

void WindowsTaskSchedulerTest::taskIsHeldReadBackAndDeleted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("weekly");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("schedule"); // the trigger's element and what it holds
    QTest::addColumn<QString>("day");
    QTest::newRow("weekly") << "Weekly cats" << true << 1
                            << "Triggers/CalendarTrigger/ScheduleByWeek/WeeksInterval"
                            << "Monday";
    QTest::newRow("sunday") << QStringLiteral("Café_2") << true << 7
                            << "Triggers/CalendarTrigger/ScheduleByWeek/WeeksInterval"
                            << "Sunday";
    QTest::newRow("daily") << "daily-dogs" << false << 1
                           << "Triggers/CalendarTrigger/ScheduleByDay/DaysInterval"
                           << "";
}

void WindowsTaskSchedulerTest::taskIsHeldReadBackAndDeleted()
{
    QFETCH(QString, name);
    QFETCH(bool, weekly);
    QFETCH(int, weekday);
    QFETCH(QString, schedule);
    QFETCH(QString, day);
    const QString program = QStringLiteral("C:\\Program Files\\Korvelo\\korvelo-cli.exe");
    WindowsTaskScheduler scheduler;
    const TaskStatus status = scheduler.Install(name, TaskTiming{weekly, weekday, 7, 30}, program);
    const QHash<QString, QString> task = ElementTexts(scheduler.TaskXml(name));
    QVERIFY2(task.value(QStringLiteral("error")).isEmpty(), qPrintable(task.value("error")));
    QCOMPARE(task.value(QStringLiteral("RegistrationInfo/Description")),
             QStringLiteral("Korvelo schedule ") + name);
    QCOMPARE(task.value(QStringLiteral("Settings/StartWhenAvailable")), QStringLiteral("true"));
    QCOMPARE(task.value(QStringLiteral("Settings/DisallowStartIfOnBatteries")),
             QStringLiteral("false"));
    QCOMPARE(task.value(QStringLiteral("Settings/StopIfGoingOnBatteries")),
             QStringLiteral("false"));
    QCOMPARE(task.value(QStringLiteral("Settings/MultipleInstancesPolicy")),
             QStringLiteral("IgnoreNew"));
    if (UnderWine()) {
        // Wine 8's Task Scheduler keeps the task, its registration and its settings, but drops
        // its trigger, its action and its logon (its readers of them are stubs): the schedule is
        // never said to be active there. tst_TaskDefinition reads the XML handed over.
        QVERIFY(!status.active);
        QCOMPARE(status.problem, QStringLiteral("the Task Scheduler keeps the task Korvelo\\%1 "
                                                "without its trigger or its action")
                                     .arg(name));
        QVERIFY(!task.contains(QStringLiteral("Triggers/CalendarTrigger")));
    } else {
        QVERIFY2(status.active, qPrintable(status.problem));
        QVERIFY2(task.value(QStringLiteral("Triggers/CalendarTrigger/StartBoundary"))
                     .endsWith(QStringLiteral("T07:30:00")),
                 qPrintable(task.value("Triggers/CalendarTrigger/StartBoundary")));
        QCOMPARE(task.value(schedule), QStringLiteral("1"));
        if (weekly) {
            // That day alone.
            const QStringList days =
                QStringList(task.keys()).filter(QStringLiteral("/DaysOfWeek/"));
            QCOMPARE(days,
                     QStringList{"Triggers/CalendarTrigger/ScheduleByWeek/DaysOfWeek/" + day});
        }
        QCOMPARE(task.value(QStringLiteral("Actions/Exec/Command")), program);
        QCOMPARE(task.value(QStringLiteral("Actions/Exec/Arguments")),
                 QStringLiteral("schedule run \"%1\"").arg(name));
        QCOMPARE(task.value(QStringLiteral("Principals/Principal/LogonType")),
                 QStringLiteral("InteractiveToken"));
    }

    QString problem;
    QVERIFY2(scheduler.Remove(name, problem), qPrintable(problem));
    const TaskStatus gone = scheduler.Status(name);
    QVERIFY(!gone.active);
    QCOMPARE(gone.problem, QStringLiteral("the Task Scheduler holds no task Korvelo\\") + name);
    QVERIFY(scheduler.TaskXml(name).isEmpty());
}

QTEST_GUILESS_MAIN(WindowsTaskSchedulerTest)
#include "tst_WindowsTaskScheduler.moc"
