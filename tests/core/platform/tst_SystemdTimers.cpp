// The systemd user timers of schedules: their names as systemd-escape makes them, their units as
// systemd-analyze reads them, and what is said where no user manager runs (as here: the test
// session has none, and its own folders).

#include "core/platform/SystemdTimers.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of RunTool. exitCode stays -1 when the program did not start or finish in time, and is -2
// when it did not exit normally.
struct Output
{
    int exitCode = -1;
    QString out;
    QString err;
};

// A program run with the test's environment (its own runtime folder, no session bus).
Output RunTool(const QString& program, const QStringList& arguments)
{
    // The child inherits this process's environment, which initTestCase and init change with
    // qunsetenv and qputenv.
    QProcess process;
    process.start(program, arguments);
    Output output;
    // Gives up after 10 s to start or 60 s to finish, and then returns the default Output with
    // empty texts.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return output;
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    output.out = QString::fromUtf8(process.readAllStandardOutput());
    output.err = QString::fromUtf8(process.readAllStandardError());
    return output;
}

QString ReadText(const QString& fileName)
{
    QFile file(fileName);
    // A missing or unreadable file gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of "Key=" in a unit's text.
QString UnitValue(const QString& text, const QString& key)
{
    // Returns the rest of the first line that begins with exactly "Key=". A longer key sharing the
    // prefix does not match, and nothing is trimmed. An absent key and an empty value both give an
    // empty string.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return {};
}

} // namespace

// Registers TaskTiming so that a QTest data column and QFETCH can hold it.
Q_DECLARE_METATYPE(TaskTiming)

class SystemdTimersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unitNamesAreSystemdEscape_data();
    void unitNamesAreSystemdEscape();
    void unitsPassVerifyAndReadBackAsAsked_data();
    void unitsPassVerifyAndReadBackAsAsked();
    void withoutUserManagerNothingIsActive();
    void removeTakesTheUnitsAway();

private:
    // Recreated in init, so each test gets an empty config folder. Replacing the unique_ptr
    // deletes the previous folder.
    std::unique_ptr<QTemporaryDir> m_config;
    // Lives for the whole run; initTestCase puts its path in XDG_RUNTIME_DIR and places the
    // program copy inside it.
    QTemporaryDir m_runtime;
    QString m_program;
};

void SystemdTimersTest::initTestCase()
{
    // QFAIL rather than QSKIP: without the tool the run fails instead of passing silently.
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
        QFAIL("systemd-analyze is missing: scripts/install-deps.sh test installs systemd");
    // No user manager can be reached from here, whatever the machine runs.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // What the service starts: a program whose path has a blank, "%" and "$", which the unit
    // must carry as they are.
    const QString folder = m_runtime.filePath(QStringLiteral("program 100% $HOME"));
    QVERIFY(QDir().mkpath(folder));
    m_program = folder + QStringLiteral("/korvelo-cli");
    // A copy of /bin/true, so the service points at a real executable that verify can check.
    QVERIFY(QFile::copy(QStringLiteral("/bin/true"), m_program));
}

void SystemdTimersTest::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    // The units are expected under this folder's systemd/user; unitsPassVerifyAndReadBackAsAsked
    // checks that prefix.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void SystemdTimersTest::unitNamesAreSystemdEscape_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "cats";
    QTest::newRow("blank") << "Weekly cats";
    QTest::newRow("dash and underscore") << "cats-2_fr";
    QTest::newRow("accents") << QStringLiteral("Café crème");
    QTest::newRow("other script") << QStringLiteral("東京 weekly");
}

void SystemdTimersTest::unitNamesAreSystemdEscape()
{
    QFETCH(QString, name);
    // The output of systemd-escape is the reference. Its trailing newline is trimmed, and the
    // result must match what follows the fixed prefix.
    const Output escaped = RunTool(QStringLiteral("systemd-escape"), {name});
    QCOMPARE(escaped.exitCode, 0);
    QCOMPARE(SystemdUnitName(name), QStringLiteral("korvelo-schedule-") + escaped.out.trimmed());
}

void SystemdTimersTest::unitsPassVerifyAndReadBackAsAsked_data()
{
    QTest::addColumn<QString>("name");
    // In these rows a weekly timing names its day by number. For example, {true, 1, 18, 5} must
    // read back as "Mon *-*-* 18:05:00", and day 7 must read back as Sun.
    QTest::addColumn<TaskTiming>("timing");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QString>("firstElapse"); // from 2026-12-16 09:00 UTC, a Wednesday
    QTest::newRow("daily") << "Daily cats" << TaskTiming{false, 1, 7, 30} << "*-*-* 07:30:00"
                           << "Thu 2026-12-17 07:30:00 UTC";
    QTest::newRow("weekly monday")
        << QStringLiteral("Café-2_fr") << TaskTiming{true, 1, 18, 5} << "Mon *-*-* 18:05:00"
        << "Mon 2026-12-21 18:05:00 UTC";
    QTest::newRow("weekly sunday") << "late" << TaskTiming{true, 7, 23, 59} << "Sun *-*-* 23:59:00"
                                   << "Sun 2026-12-20 23:59:00 UTC";
    QTest::newRow("midnight") << "m" << TaskTiming{false, 1, 0, 0} << "*-*-* 00:00:00"
                              << "Thu 2026-12-17 00:00:00 UTC";
}

void SystemdTimersTest::unitsPassVerifyAndReadBackAsAsked()
{
    QFETCH(QString, name);
    QFETCH(TaskTiming, timing);
    QFETCH(QString, normalized);
    QFETCH(QString, firstElapse);
    SystemdTimers timers;
    timers.Install(name, timing, m_program);
    const QString timer = timers.UnitFile(name, ".timer");
    const QString service = timers.UnitFile(name, ".service");
    QVERIFY(timer.startsWith(m_config->path() + QStringLiteral("/systemd/user/")));

    const Output verify =
        RunTool(QStringLiteral("systemd-analyze"),
                {QStringLiteral("--user"), QStringLiteral("verify"), timer, service});
    // verify must exit 0 and print nothing on stderr; any warning it prints becomes the failure
    // message.
    QVERIFY2(verify.exitCode == 0 && verify.err.isEmpty(), qPrintable(verify.err));

    const QString timerText = ReadText(timer);
    QCOMPARE(UnitValue(timerText, QStringLiteral("Persistent")), QStringLiteral("true"));
    QCOMPARE(UnitValue(timerText, QStringLiteral("WantedBy")), QStringLiteral("timers.target"));
    // calendar evaluates the unit's OnCalendar value from a fixed base time, so the next elapse is
    // the same on every run.
    const Output calendar =
        RunTool(QStringLiteral("systemd-analyze"),
                {QStringLiteral("calendar"), QStringLiteral("--base-time=2026-12-16 09:00:00 UTC"),
                 UnitValue(timerText, QStringLiteral("OnCalendar"))});
    QCOMPARE(calendar.exitCode, 0);
    // The trailing newline is part of the match, so a value that merely starts with the expected
    // text does not pass.
    QVERIFY2(calendar.out.contains(QStringLiteral("Normalized form: ") + normalized + '\n'),
             qPrintable(calendar.out));
    QVERIFY2(calendar.out.contains(QStringLiteral("Next elapse: ") + firstElapse + '\n'),
             qPrintable(calendar.out));

    // The program and "schedule run NAME", each one quoted word, "%" doubled.
    const QString exec = UnitValue(ReadText(service), QStringLiteral("ExecStart"));
    // Both words are in double quotes, so blanks stay inside them. The "%" of the program path is
    // doubled, and "$" is left as it is; for example, "program 100% $HOME" appears as "program
    // 100%% $HOME".
    QCOMPARE(exec,
             QStringLiteral("\"%1\" schedule run \"%2\"")
                 .arg(QString(m_program).replace(QLatin1String("%"), QLatin1String("%%")), name));
}

void SystemdTimersTest::withoutUserManagerNothingIsActive()
{
    SystemdTimers timers;
    // Without a reachable user manager, Install still writes the units but reports them not
    // active. It returns a problem text and a remedy that names the folder and the escaped timer
    // unit.
    const TaskStatus status = timers.Install(QStringLiteral("cats"), TaskTiming{}, m_program);
    QVERIFY(!status.active);
    QVERIFY2(status.problem.startsWith(QStringLiteral("no systemd user manager runs here (")),
             qPrintable(status.problem));
    QCOMPARE(status.remedy,
             QStringLiteral("Its timer is written in \"%1/systemd/user\"; where a systemd user "
                            "manager runs, activate it with: systemctl --user daemon-reload && "
                            "systemctl --user enable --now 'korvelo-schedule-cats.timer'")
                 .arg(m_config->path()));
    QVERIFY(QFile::exists(timers.UnitFile(QStringLiteral("cats"), ".timer")));
    // Status repeats the same problem for units that are still on disk.
    QCOMPARE(timers.Status(QStringLiteral("cats")).problem, status.problem);
    // Never held when its units are gone.
    QVERIFY(QFile::remove(timers.UnitFile(QStringLiteral("cats"), ".timer")));
    // With only the .timer file deleted, Status reports the missing timer instead of the manager
    // problem.
    const TaskStatus gone = timers.Status(QStringLiteral("cats"));
    QVERIFY(!gone.active);
    QCOMPARE(gone.problem,
             QStringLiteral("its timer is not in \"%1/systemd/user\"").arg(m_config->path()));
}

void SystemdTimersTest::removeTakesTheUnitsAway()
{
    SystemdTimers timers;
    timers.Install(QStringLiteral("Weekly cats"), TaskTiming{true, 3, 6, 0}, m_program);
    timers.Install(QStringLiteral("dogs"), TaskTiming{}, m_program);
    QString problem;
    QVERIFY2(timers.Remove(QStringLiteral("Weekly cats"), problem), qPrintable(problem));
    // Only the other schedule's two units remain, sorted by name; the removal touched nothing but
    // its own schedule.
    QCOMPARE(QDir(timers.Folder()).entryList(QDir::Files),
             QStringList({"korvelo-schedule-dogs.service", "korvelo-schedule-dogs.timer"}));
}

QTEST_GUILESS_MAIN(SystemdTimersTest)
#include "tst_SystemdTimers.moc"
