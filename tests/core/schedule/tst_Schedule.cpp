// The schedule model: names, times, the next start, and the book that keeps schedules and their
// last runs in real files.

#include "core/UserError.h"
#include "core/platform/FileLock.h"
#include "core/schedule/ScheduleBook.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A weekly schedule for Monday 07:30 with FR/fr options, details per keyword and channel sizes on.
// Its keyword lines keep an empty line between two keywords. The folder follows the name, so two
// samples of one name compare equal, which the round-trip checks below rely on.
Schedule Sample(const QString& name)
{
    Schedule schedule;
    schedule.name = name;
    schedule.keywordLines = {QStringLiteral("espresso"), QString(), QStringLiteral("latte art")};
    schedule.options.region = QStringLiteral("FR");
    schedule.options.language = QStringLiteral("fr");
    schedule.options.details = DetailsRequests::PerKeyword;
    schedule.options.channelSizes = true;
    schedule.timing.weekly = true;
    schedule.timing.weekday = 1;
    schedule.timing.hour = 7;
    schedule.timing.minute = 30;
    schedule.folder = QStringLiteral("/tmp/Korvelo/") + name;
    return schedule;
}

} // namespace

class ScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void timings_data();
    void timings();
    void nextStart_data();
    void nextStart();
    void bookKeepsSchedules();
    void bookRefusesSecondOfAName();
    void optionsMissingFromAnOlderFileReadAsDefaults();
    void lastRunLeftRunningReadsAsInterrupted();
    void dayFiles();
};

void ScheduleTest::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    // An empty problem text means the name is accepted.
    QTest::newRow("plain") << "Weekly cats"
                           << "";
    QTest::newRow("dash and underscore") << "cats-2_fr"
                                         << "";
    // Letters outside ASCII are allowed, and so is a space inside the name.
    QTest::newRow("letters of any script") << QStringLiteral("Café 東京") << "";
    QTest::newRow("empty") << ""
                           << "a schedule name is empty";
    QTest::newRow("slash") << "a/b"
                           << "'a/b' is not a schedule name: use letters, digits, spaces, - and _";
    QTest::newRow("quote") << "a\"b"
                           << "'a\"b' is not a schedule name: use letters, digits, spaces, - and _";
    QTest::newRow("dot") << "a.b"
                         << "'a.b' is not a schedule name: use letters, digits, spaces, - and _";
    QTest::newRow("tab") << "a\tb"
                         << "'a\tb' is not a schedule name: use letters, digits, spaces, - and _";
    QTest::newRow("percent") << "100%"
                             << "'100%' is not a schedule name: use letters, digits, spaces, - and "
                                "_";
    QTest::newRow("trailing space") << "cats "
                                    << "'cats ' is not a schedule name: it begins or ends with a "
                                       "space";
    // "nul" is refused on every system, since the name is reserved for a device on Windows.
    QTest::newRow("device") << "nul"
                            << "'nul' is not a schedule name: Windows keeps it for a device";
    // 61 characters is one more than the 60 allowed.
    QTest::newRow("long") << QString(61, QLatin1Char('a'))
                          << QStringLiteral("'%1' is not a schedule name: it is longer than 60 "
                                            "characters")
                                 .arg(QString(61, QLatin1Char('a')));
}

void ScheduleTest::names()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QCOMPARE(ScheduleNameProblem(name), problem);
}

void ScheduleTest::timings_data()
{
    // An empty day means the time is read as a daily timing; otherwise it is read as weekly.
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("daily") << ""
                           << "07:30"
                           << "daily 07:30";
    // A one-digit hour is accepted and padded when shown: 7:05 becomes 07:05.
    QTest::newRow("daily one digit") << ""
                                     << "7:05"
                                     << "daily 07:05";
    QTest::newRow("midnight") << ""
                              << "0:00"
                              << "daily 00:00";
    QTest::newRow("weekly") << "monday"
                            << "18:00"
                            << "weekly Monday 18:00";
    // Day names ignore letter case and accept three-letter forms, and are shown in full.
    QTest::newRow("weekly short") << "SUN"
                                  << "23:59"
                                  << "weekly Sunday 23:59";
    // Hours run from 0 to 23 and minutes from 0 to 59, so 24:00 and 07:60 are refused.
    QTest::newRow("hour 24") << ""
                             << "24:00"
                             << "'24:00' is not a time: give it as HH:MM, such as 07:30 or 18:00";
    QTest::newRow("minute 60") << ""
                               << "07:60"
                               << "'07:60' is not a time: give it as HH:MM, such as 07:30 or 18:00";
    QTest::newRow("seconds") << ""
                             << "07:30:00"
                             << "'07:30:00' is not a time: give it as HH:MM, such as 07:30 or "
                                "18:00";
    QTest::newRow("am") << ""
                        << "7am"
                        << "'7am' is not a time: give it as HH:MM, such as 07:30 or 18:00";
    // Two letters are not enough for a day; only full names or three-letter forms are read.
    QTest::newRow("day") << "Mo"
                         << "07:30"
                         << "'Mo' is not a day: give Monday to Sunday, or Mon to Sun";
}

void ScheduleTest::timings()
{
    QFETCH(QString, day);
    QFETCH(QString, time);
    QFETCH(QString, text);
    QString problem;
    const std::optional<TaskTiming> timing =
        day.isEmpty() ? ReadDailyTiming(time, problem) : ReadWeeklyTiming(day, time, problem);
    // When reading fails, the problem text takes the place of the timing text in the comparison.
    QCOMPARE(timing ? TimingText(*timing) : problem, text);
}

void ScheduleTest::nextStart_data()
{
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("next");
    // 2026-12-16 is a Wednesday.
    const QDateTime wednesday(QDate(2026, 12, 16), QTime(9, 0), Qt::LocalTime);
    QTest::newRow("daily later today")
        << "daily 10:00" << wednesday << QDateTime(QDate(2026, 12, 16), QTime(10, 0));
    QTest::newRow("daily passed") << "daily 08:00" << wednesday
                                  << QDateTime(QDate(2026, 12, 17), QTime(8, 0));
    // A start equal to now counts as passed, so the next one is the following day.
    QTest::newRow("daily now is past")
        << "daily 09:00" << wednesday << QDateTime(QDate(2026, 12, 17), QTime(9, 0));
    QTest::newRow("weekly next monday")
        << "weekly Monday 07:30" << wednesday << QDateTime(QDate(2026, 12, 21), QTime(7, 30));
    QTest::newRow("weekly today later")
        << "weekly Wednesday 12:00" << wednesday << QDateTime(QDate(2026, 12, 16), QTime(12, 0));
    // A weekly start today whose time has passed moves a whole week, from the 16th to the 23rd.
    QTest::newRow("weekly today passed")
        << "weekly Wednesday 08:00" << wednesday << QDateTime(QDate(2026, 12, 23), QTime(8, 0));
    // The 31st is a Thursday, so the next Friday is 1 January and the date crosses into the next
    // year.
    QTest::newRow("year end") << "weekly Friday 06:00"
                              << QDateTime(QDate(2026, 12, 31), QTime(23, 0))
                              << QDateTime(QDate(2027, 1, 1), QTime(6, 0));
}

void ScheduleTest::nextStart()
{
    QFETCH(QString, timing);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, next);
    // The row's text is in the same form TimingText writes. Two words mean daily, three mean
    // weekly.
    const QStringList words = timing.split(QLatin1Char(' '));
    QString problem;
    const std::optional<TaskTiming> read = words.size() == 2
                                               ? ReadDailyTiming(words[1], problem)
                                               : ReadWeeklyTiming(words[1], words[2], problem);
    QVERIFY2(read, qPrintable(problem));
    QCOMPARE(NextStart(*read, now), next);
}

void ScheduleTest::bookKeepsSchedules()
{
    QTemporaryDir dir;
    // The book's directory is a subdirectory not yet made; listing it gives no schedules rather
    // than failing.
    const ScheduleBook book(dir.filePath(QStringLiteral("schedules")));
    QVERIFY(book.List().isEmpty());
    book.Add(Sample(QStringLiteral("weekly cats")));
    Schedule daily = Sample(QStringLiteral("Café"));
    // A daily timing at 23:05. The weekday field is set to 1, but the timing is daily.
    daily.timing = TaskTiming{false, 1, 23, 5};
    daily.options = SearchOptions{};
    book.Add(daily);

    const QList<Schedule> listed = book.List();
    QCOMPARE(listed.size(), 2);
    // "Café" is listed before "weekly cats", and each schedule reads back equal to what was added.
    QCOMPARE(listed[0], daily);
    QCOMPARE(listed[1], Sample(QStringLiteral("weekly cats")));
    // Find ignores letter case and returns the stored spelling; 458 shows that a prefix of a name
    // finds nothing.
    QCOMPARE(book.Find(QStringLiteral("WEEKLY CATS"))->name, QStringLiteral("weekly cats"));
    QVERIFY(!book.Find(QStringLiteral("weekly")));

    ScheduleRunRecord record;
    record.startedUtc = QDateTime(QDate(2026, 12, 14), QTime(7, 30, 1), Qt::UTC);
    record.endedUtc = record.startedUtc.addSecs(40);
    record.state = QStringLiteral("failed");
    record.message = QStringLiteral("No API key.");
    record.runId = 12;
    record.completedRunId = 9;
    // SaveLastRun reports success. Times, state, message and both run ids read back unchanged.
    QVERIFY(book.SaveLastRun(QStringLiteral("weekly cats"), record));
    const std::optional<ScheduleRunRecord> read = book.LastRun(QStringLiteral("weekly cats"));
    QVERIFY(read);
    QCOMPARE(read->startedUtc, record.startedUtc);
    QCOMPARE(read->endedUtc, record.endedUtc);
    // The state and message are joined as "state: message"; a schedule with no record reads as
    // "not run yet".
    QCOMPARE(LastRunStateText(read), QStringLiteral("failed: No API key."));
    QCOMPARE(read->runId, 12);
    QCOMPARE(read->completedRunId, 9);
    QCOMPARE(LastRunStateText(book.LastRun(QStringLiteral("Café"))), QStringLiteral("not run yet"));

    // Remove ignores letter case and takes the last-run record with it. Removing a name that is
    // gone throws UserError.
    book.Remove(QStringLiteral("Weekly Cats"));
    QCOMPARE(book.List(), QList<Schedule>{daily});
    QVERIFY(!book.LastRun(QStringLiteral("weekly cats")));
    QVERIFY_THROWS_EXCEPTION(UserError, book.Remove(QStringLiteral("weekly cats")));
}

void ScheduleTest::bookRefusesSecondOfAName()
{
    QTemporaryDir dir;
    const ScheduleBook book(dir.path());
    book.Add(Sample(QStringLiteral("cats")));
    try {
        // Names are unique regardless of letter case, so "Cats" is refused while "cats" exists.
        book.Add(Sample(QStringLiteral("Cats")));
        QFAIL("a second schedule of the name was added");
    } catch (const UserError& error) {
        QCOMPARE(error.Message(), QStringLiteral("A schedule named \"cats\" exists already."));
    }
}

void ScheduleTest::optionsMissingFromAnOlderFileReadAsDefaults()
{
    QTemporaryDir dir;
    const ScheduleBook book(dir.path());
    book.Add(Sample(QStringLiteral("cats")));
    // The options are kept under the history's own column names.
    QFile file(dir.filePath(QStringLiteral("cats.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject options = object.value(QStringLiteral("options")).toObject();
    QCOMPARE(options.value(QStringLiteral("region")).toString(), QStringLiteral("FR"));
    QCOMPARE(options.value(QStringLiteral("details")).toString(), QStringLiteral("per-keyword"));
    // Dropping these keys makes a file like one written before the options existed.
    options.remove(QStringLiteral("details"));
    options.remove(QStringLiteral("channel_sizes"));
    object.insert(QStringLiteral("options"), options);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
    file.close();
    const std::optional<Schedule> read = book.Find(QStringLiteral("cats"));
    QVERIFY(read);
    QCOMPARE(read->options.region, QStringLiteral("FR"));
    // A missing details option reads as PerVideo and a missing channel-size option reads as off.
    // Region, still present, is kept.
    QCOMPARE(read->options.details, DetailsRequests::PerVideo);
    QVERIFY(!read->options.channelSizes);
}

void ScheduleTest::lastRunLeftRunningReadsAsInterrupted()
{
    QTemporaryDir dir;
    const ScheduleBook book(dir.path());
    book.Add(Sample(QStringLiteral("cats")));
    ScheduleRunRecord record;
    record.startedUtc = QDateTime::currentDateTimeUtc();
    record.state = QStringLiteral("running");
    QVERIFY(book.SaveLastRun(QStringLiteral("cats"), record));
    {
        // While the schedule's lock file is held, a record left "running" reads as running. Once
        // the lock is released at the end of this scope, the same record reads as interrupted. The
        // lock is what tells a live run from one that ended without saving.
        const FileLock lock(book.LockFile(QStringLiteral("cats")));
        QVERIFY(lock.IsHeld());
        QCOMPARE(LastRunStateText(book.LastRun(QStringLiteral("cats"))), QStringLiteral("running"));
    }
    QCOMPARE(LastRunStateText(book.LastRun(QStringLiteral("cats"))), QStringLiteral("interrupted"));
}

void ScheduleTest::dayFiles()
{
    Schedule schedule = Sample(QStringLiteral("weekly cats"));
    schedule.folder = QStringLiteral("/home/u/Korvelo/weekly cats");
    // Each day's files go into the schedule's folder, named "<name> <ISO date>" with .kvo for the
    // project and " compare.html" for the comparison.
    QCOMPARE(ScheduleProjectFile(schedule, QDate(2026, 12, 21)),
             QStringLiteral("/home/u/Korvelo/weekly cats/weekly cats 2026-12-21.kvo"));
    QCOMPARE(ScheduleComparisonFile(schedule, QDate(2026, 12, 21)),
             QStringLiteral("/home/u/Korvelo/weekly cats/weekly cats 2026-12-21 compare.html"));
#ifndef Q_OS_WIN
    // Outside Windows, the default folder is Korvelo/<name> under the home directory.
    QCOMPARE(DefaultScheduleFolder(QStringLiteral("weekly cats")),
             QDir::homePath() + QStringLiteral("/Korvelo/weekly cats"));
#endif
}

QTEST_GUILESS_MAIN(ScheduleTest)
#include "tst_Schedule.moc"
