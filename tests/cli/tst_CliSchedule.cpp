// korvelo-cli schedule add, list, remove and run as a separate process: the schedule kept with
// its options, its units written where no user manager runs (as in the test session) and said to
// be not active, its runs against the local HTTPS server writing the project and, the second
// time, the comparison; a failed run in plain words; a second start refused.

#include "CliProcess.h"
#include "FakeApi.h"
#include "TestHttpsServer.h"

#include "core/platform/FileLock.h"

#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using Response = TestHttpsServer::Response;

namespace {

// Drives the schedule subcommands of the built command-line program as a child process, each call
// going through Run with an environment whose data, config, home and runtime folders belong to the
// test and whose API calls go to a local HTTPS test server. init gives every test new working,
// data, config and home folders and resets the server to the two-keyword fake API, so tests share
// only the server and the runtime folder. Checks are made on exit codes, standard error text, the
// files the program writes and the requests the server recorded. A schedule must be added before
// it is run, listed or removed, and adding ends with exit code 1 here because no user manager is
// reachable.
const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);

// Gives an empty array when the file cannot be opened, so a missing output fails the content
// checks that follow instead of stopping the test here.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fake API for these tests: searching cats yields v1 and v2, dogs yields d1, and all three videos
// sit on channel UC1 with full statistics.
FakeApi CatsApi()
{
    FakeApi api;
    api.searches.insert(QStringLiteral("cats"), SearchBodyFor({"v1", "v2"}, "1500"));
    api.searches.insert(QStringLiteral("dogs"), SearchBodyFor({"d1"}, "77"));
    // Every ID returned by either search gets a details entry.
    for (const char* id : {"v1", "v2", "d1"})
        api.videos.insert(QString::fromLatin1(id),
                          VideoJson(id, R"("channelId":"UC1")", FullStatistics));
    return api;
}

// Takes the date from the real clock, in yyyy-MM-dd form, to build the names of the project and
// comparison files a scheduled run writes.
QString Today()
{
    // The tests run in UTC.
    return QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The unique_ptr folders are replaced in init, so each test starts from empty folders, while the
// server lives for the whole test case.
class CliScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void usageErrors_data();
    void usageErrors();
    void addWithoutUserManagerKeepsItNotActive();
    void runWritesProjectThenComparison();
    void failedRunShowsItsWords();
    void secondStartEndsAtOnce();
    void removeTakesItAway();

private:
    Result Run(const QStringList& arguments);
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    QString KeywordFile();
    QString SchedulesFolder() const
    {
        return ProgramDataFolder(m_data->path()) + QStringLiteral("/schedules");
    }
    QStringList ListLines();

    // Created once in initTestCase and kept across tests; init only swaps its handler and clears
    // its recorded requests.
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Passed as XDG_DATA_HOME; the program's data folder inside it holds the schedules folder with
    // each schedule's JSON and lock files.
    std::unique_ptr<QTemporaryDir> m_data;
    // Passed as XDG_CONFIG_HOME, so the systemd user units are written under its systemd/user
    // folder.
    std::unique_ptr<QTemporaryDir> m_config;
    // Passed as HOME; a schedule added without --folder keeps Korvelo/<name> under it.
    std::unique_ptr<QTemporaryDir> m_home;
    // Not a unique_ptr: one empty runtime folder for the whole test case, passed as
    // XDG_RUNTIME_DIR, so it holds no user manager socket.
    QTemporaryDir m_runtime;
};

// Fails the whole case early when the program path from KORVELO_CLI_PROGRAM does not exist, then
// starts the one server every test uses.
void CliScheduleTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    m_server = std::make_unique<TestHttpsServer>();
}

void CliScheduleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    // Stops the test when the program folders cannot be emptied, since leftovers from another test
    // would change the schedule list and history counts.
    QVERIFY2(ClearProgramFolders(), "run through scripts/build-windows.sh --test, in a Wine "
                                    "prefix of the test's own");
    // Restores the handler that failedRunShowsItsWords replaces and forgets earlier requests, so
    // checks on Requests see only this test's traffic.
    m_server->SetHandler(CatsApi().Handler());
    m_server->ClearRecords();
}

// Starts the program once and returns its exit code and captured output; the environment pins the
// API key, locale, time zone and every user folder to this test, and points the program at the
// local server and its CA file.
Result CliScheduleTest::Run(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVELO_API_KEY", "Schedule-Key");
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("TZ", "UTC");
    environment.insert("HOME", m_home->path());
    environment.insert("XDG_DATA_HOME", m_data->path());
    environment.insert("XDG_CONFIG_HOME", m_config->path());
    // No systemd user manager can be reached, whatever the machine runs.
    environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    // Dropped together with the runtime folder change, so no session bus is inherited from the
    // machine running the tests.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.insert("KORVELO_TEST_API_BASE", m_server->BaseAddress());
    environment.insert("KORVELO_TEST_CA_FILE", m_server->CaFile());
    environment.insert("KORVELO_TEST_NOW", "2026-12-16T12:00:00Z");
    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative paths, such as --folder out or a relative keyword file, resolve inside m_dir.
    process.setWorkingDirectory(m_dir->path());
    return RunProcess(process, Program, arguments);
}

// Rewrites keywords.txt with cats, an empty line and dogs on every call and returns its path; the
// empty line is expected back as an empty entry in the schedule's kept keywordLines.
QString CliScheduleTest::KeywordFile()
{
    const QString fileName = Path(QStringLiteral("keywords.txt"));
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("cats\n\ndogs\n");
    return fileName;
}

// Returns the non-empty lines of schedule list; on failure it returns one line holding the exit
// code and error text, so a failing list shows in the assertion's message instead of appearing as
// an empty list.
QStringList CliScheduleTest::ListLines()
{
    const Result list = Run({"schedule", "list"});
    if (list.exitCode != 0)
        return {QStringLiteral("exit %1: ").arg(list.exitCode) + QString::fromUtf8(list.err)};
    return QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each row pairs arguments with part of the expected standard error; the keyword path is relative
// to the working directory, where usageErrors writes keywords.txt first.
void CliScheduleTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    const QString keywords = QStringLiteral("keywords.txt");
    QTest::newRow("name with a slash")
        << QStringList{"schedule", "add", "a/b", "--keywords", keywords, "--daily", "07:30"}
        << QByteArray("'a/b' is not a schedule name: use letters, digits, spaces, - and _");
    QTest::newRow("name with a quote")
        << QStringList{"schedule", "run", "a\"b"}
        << QByteArray("'a\"b' is not a schedule name: use letters, digits, spaces, - and _");
    QTest::newRow("no time") << QStringList{"schedule", "add", "cats", "--keywords", keywords}
                             << QByteArray("give --daily HH:MM or --weekly DAY HH:MM");
    QTest::newRow("both times") << QStringList{"schedule", "add",     "cats",  "--keywords",
                                               keywords,   "--daily", "07:30", "--weekly",
                                               "Mon",      "07:30"}
                                << QByteArray("give --daily or --weekly, not both");
    QTest::newRow("bad time")
        << QStringList{"schedule", "add", "cats", "--keywords", keywords, "--daily", "25:00"}
        << QByteArray("'25:00' is not a time: give it as HH:MM, such as 07:30 or 18:00");
    QTest::newRow("bad day") << QStringList{"schedule", "add",      "cats",    "--keywords",
                                            keywords,   "--weekly", "Someday", "07:30"}
                             << QByteArray("'Someday' is not a day");
    QTest::newRow("bad region") << QStringList{"schedule",   "add",      "cats",
                                               "--keywords", keywords,   "--daily",
                                               "07:30",      "--region", "XX"}
                                << QByteArray("'XX' is not a region code");
    QTest::newRow("run unknown") << QStringList{"schedule", "run", "nope"}
                                 << QByteArray("There is no schedule named \"nope\".");
    QTest::newRow("remove unknown") << QStringList{"schedule", "remove", "nope"}
                                    << QByteArray("There is no schedule named \"nope\".");
    // 'weekly' and 'cats' arrive as two separate arguments, the way an unquoted name with a space
    // reaches the program.
    QTest::newRow("unquoted name") << QStringList{"schedule", "remove", "weekly", "cats"}
                                   << QByteArray("unexpected argument 'cats': a schedule name "
                                                 "with spaces is quoted");
}

// Exit code 2 marks a usage error; no cats schedule file may exist and the server must have seen
// no request, so the arguments were refused before anything was kept or searched.
void CliScheduleTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    KeywordFile();
    const Result result = Run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), result.err.constData());
    QVERIFY(!QFileInfo::exists(SchedulesFolder() + QStringLiteral("/cats.json")));
    QVERIFY(m_server->Requests().isEmpty());
}

void CliScheduleTest::addWithoutUserManagerKeepsItNotActive()
{
    const Result added =
        Run({"schedule", "add", "Weekly cats", "--keywords", KeywordFile(), "--weekly", "monday",
             "07:30", "--region", "fr", "--details", "per-keyword"});
    // Exit code 1 even though the schedule is kept: keeping succeeded, activation did not.
    QCOMPARE(added.exitCode, 1);
    QVERIFY2(added.err.startsWith("Schedule \"Weekly cats\" is kept, but it is not active: no "
                                  "systemd user manager runs here ("),
             added.err.constData());
    // In the unit name the space is written as \x20, and the shown command single-quotes it.
    QVERIFY2(added.err.contains("activate it with: systemctl --user daemon-reload && systemctl "
                                "--user enable --now 'korvelo-schedule-Weekly\\x20cats.timer'\n"),
             added.err.constData());
    const QString units = m_config->path() + QStringLiteral("/systemd/user/");
    QVERIFY(QFileInfo::exists(units + QStringLiteral("korvelo-schedule-Weekly\\x20cats.timer")));
    QVERIFY(QFileInfo::exists(units + QStringLiteral("korvelo-schedule-Weekly\\x20cats.service")));
    // The service unit runs the program with the schedule name in double quotes, so the space
    // survives.
    QVERIFY(ReadAll(units + QStringLiteral("korvelo-schedule-Weekly\\x20cats.service"))
                .contains(" schedule run \"Weekly cats\"\n"));

    // A copy of the list, the options and the default folder are kept with the schedule.
    const QJsonObject kept =
        QJsonDocument::fromJson(ReadAll(SchedulesFolder() + QStringLiteral("/Weekly cats.json")))
            .object();
    // The empty middle line of the keyword file is kept as an empty string, so the copy matches
    // the file line for line.
    QCOMPARE(kept.value("keywordLines").toVariant().toStringList(),
             QStringList({"cats", "", "dogs"}));
    // The region given as fr is kept upper-cased as FR.
    QCOMPARE(kept.value("options").toObject().value("region").toString(), QStringLiteral("FR"));
    QCOMPARE(kept.value("options").toObject().value("details").toString(),
             QStringLiteral("per-keyword"));
    // No --folder was given, so the folder defaults to Korvelo/<schedule name> under HOME.
    QCOMPARE(kept.value("folder").toString(),
             m_home->path() + QStringLiteral("/Korvelo/Weekly cats"));

    const QStringList lines = ListLines();
    QCOMPARE(lines.size(), 1);
    // Tab-separated fields: the name, the timing with the day spelled in full, two dashes, the
    // last-run state, then the activation state.
    QVERIFY2(lines[0].startsWith("Weekly cats\tweekly Monday 07:30\t-\t-\tnot run yet\tnot "
                                 "active: no systemd user manager runs here ("),
             qPrintable(lines[0]));

    // Adding the name again, in any letter case, changes nothing.
    const Result again =
        Run({"schedule", "add", "weekly CATS", "--keywords", KeywordFile(), "--daily", "09:00"});
    // The duplicate is refused with exit 1, and the message names the existing schedule in its own
    // letter case.
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.err,
             QByteArray("korvelo-cli: A schedule named \"Weekly cats\" exists already.\n"));
}

void CliScheduleTest::runWritesProjectThenComparison()
{
    // Adding exits 1 here too, since no user manager is reachable, yet the schedule is kept and
    // can be run.
    QCOMPARE(Run({"schedule", "add", "cats", "--keywords", KeywordFile(), "--daily", "06:00",
                  "--folder", "out"})
                 .exitCode,
             1);
    // Names are the schedule name, today's date and a suffix, under the out folder relative to the
    // working directory.
    const QString project = Path(QStringLiteral("out/cats %1.kvo").arg(Today()));
    const QString comparison = Path(QStringLiteral("out/cats %1 compare.html").arg(Today()));

    const Result first = Run({"schedule", "run", "cats"});
    QVERIFY2(first.exitCode == 0, first.err.constData());
    QVERIFY(ReadAll(project).contains("cats"));
    // The first run has no earlier run to compare against, so no comparison is written.
    QVERIFY(!QFileInfo::exists(comparison));
    QVERIFY2(ListLines().value(0).contains(QStringLiteral("\tcompleted\t")),
             qPrintable(ListLines().value(0)));
    // Searched as the schedule asks: both keywords, in the history as any run.
    QCOMPARE(Run({"history", "list"}).out.count('\n'), 1);

    // The schedule keeps its list: a later edit of the file changes nothing.
    QFile::remove(Path(QStringLiteral("keywords.txt")));
    // The project is deleted so the next check sees only what the second run writes.
    QFile::remove(project);
    const Result second = Run({"schedule", "run", "cats"});
    QVERIFY2(second.exitCode == 0, second.err.constData());
    // dogs in the new project shows the kept list was searched, although keywords.txt is gone.
    QVERIFY(ReadAll(project).contains("dogs"));
    const QByteArray html = ReadAll(comparison);
    QVERIFY2(html.contains("<html"), html.constData());
    QVERIFY(html.contains("cats"));
    // Each run adds one history line: two after the second run.
    QCOMPARE(Run({"history", "list"}).out.count('\n'), 2);
    QStringList searched;
    for (const TestHttpsServer::Request& request : m_server->Requests()) {
        if (request.target.contains("/search?"))
            searched.append(QString::fromUtf8(request.target));
    }
    // Two runs times two keywords, the empty line giving no search, makes 4 search requests.
    QCOMPARE(searched.size(), 4);
}

void CliScheduleTest::failedRunShowsItsWords()
{
    Run({"schedule", "add", "cats", "--keywords", KeywordFile(), "--daily", "06:00"});
    m_server->SetHandler(
        [](const TestHttpsServer::Request&) { return Response::Json(BackendErrorBody(), 503); });
    const Result run = Run({"schedule", "run", "cats"});
    // The 503 answer makes the run exit 1; the schedule list then carries the failure text in the
    // API's own words.
    QCOMPARE(run.exitCode, 1);
    const QString line = ListLines().value(0);
    QVERIFY2(line.contains(QStringLiteral("\tfailed: A temporary fault at the API; trying again "
                                          "later usually works. The service is currently "
                                          "unavailable.")),
             qPrintable(line));
    // The run is kept as any run.
    QVERIFY(Run({"history", "list"}).out.contains("\tdeclined"));

    // Nothing comes back: the network.
    m_server->SetHandler([](const TestHttpsServer::Request&) {
        // closeWithoutResponse makes the server drop the connection without answering.
        Response response;
        response.closeWithoutResponse = true;
        return response;
    });
    QCOMPARE(Run({"schedule", "run", "cats"}).exitCode, 1);
    // The failure text is followed by a tab, so it fills a column of its own in the list line.
    QVERIFY2(ListLines().value(0).contains(
                 QStringLiteral("\tfailed: no response from the API: check the network "
                                "Abnormal termination of HTTP Request. Response code: -1.\t")),
             qPrintable(ListLines().value(0)));
}

// Holding the schedule's lock from the test process makes a run started meanwhile stop at once
// with exit 1 and no request; once the lock is released, a run succeeds.
void CliScheduleTest::secondStartEndsAtOnce()
{
    Run({"schedule", "add", "cats", "--keywords", KeywordFile(), "--daily", "06:00"});
    {
        // Taken at cats.lock beside cats.json, the path the program is expected to lock for this
        // schedule.
        const FileLock running(SchedulesFolder() + QStringLiteral("/cats.lock"));
        QVERIFY(running.IsHeld());
        const Result second = Run({"schedule", "run", "cats"});
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(second.err, QByteArray("Schedule \"cats\" is running already.\n"));
        QVERIFY(m_server->Requests().isEmpty());
    }
    // The braces ended the lock's lifetime before this run, which then finds it free.
    QCOMPARE(Run({"schedule", "run", "cats"}).exitCode, 0);
}

// Removal matches names in any letter case: CATS removes cats and its timer unit, while dogs and
// its unit stay.
void CliScheduleTest::removeTakesItAway()
{
    Run({"schedule", "add", "cats", "--keywords", KeywordFile(), "--daily", "06:00"});
    Run({"schedule", "add", "dogs", "--keywords", KeywordFile(), "--weekly", "Fri", "18:30"});
    const Result removed = Run({"schedule", "remove", "CATS"});
    QVERIFY2(removed.exitCode == 0, removed.err.constData());
    const QStringList lines = ListLines();
    QCOMPARE(lines.size(), 1);
    // Fri is listed as Friday.
    QVERIFY(lines[0].startsWith(QStringLiteral("dogs\tweekly Friday 18:30\t")));
    QVERIFY(!QFileInfo::exists(m_config->path() +
                               QStringLiteral("/systemd/user/korvelo-schedule-cats.timer")));
    QVERIFY(QFileInfo::exists(m_config->path() +
                              QStringLiteral("/systemd/user/korvelo-schedule-dogs.timer")));
}

QTEST_GUILESS_MAIN(CliScheduleTest)
#include "tst_CliSchedule.moc"
