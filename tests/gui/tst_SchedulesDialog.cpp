// File > Schedules...: the list, Add from the window's keyword list and search options, Remove
// after the question; what is said when the system's scheduler does not hold a schedule.

#include "core/schedule/ScheduleBook.h"
#include "gui/MainWindow.h"
#include "gui/SchedulesDialog.h"
#include "gui/platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

// Drives SchedulesDialog against the real ScheduleBook and the system scheduler; init empties the
// book before each test, so names from earlier tests cannot collide.
class SchedulesDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void addKeepsListOptionsAndTime();
    void addRefusesWhatCannotBeKept_data();
    void addRefusesWhatCannotBeKept();
    void removeAsksFirst();
    void menuItemOpensItOverTheWindowsWork();

private:
    static void Fill(SchedulesDialog& dialog, const QString& name, bool weekly, int day,
                     const QTime& time, const QString& folder = {});
};

void SchedulesDialogTest::initTestCase()
{
#ifndef Q_OS_WIN
    // Outside Windows, this stops at once with the script's name if XDG_DATA_HOME is not set.
    QVERIFY2(qEnvironmentVariableIsSet("XDG_DATA_HOME"), "run inside scripts/test-session.sh");
    // No systemd user manager answers in the test session's own runtime folder.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
#endif
}

void SchedulesDialogTest::init()
{
    MessageBox::ResetSeam();
    // Auto-answering true lets any question asked during the removals below pass without a person.
    MessageBox::SetAutoAnswer(true);
    const ScheduleBook book;
    for (const Schedule& schedule : book.List()) {
        // Each schedule is removed through a scheduler made just for it.
        const std::unique_ptr<SystemScheduler> scheduler = MakeSystemScheduler();
        RemoveSchedule(book, *scheduler, schedule.name);
    }
}

// Sets the form fields found by object name: repeat index 1 means weekly and 0 otherwise, and day
// counts from 1, so day 5 selects index 4. The folder defaults to empty, which
// addKeepsListOptionsAndTime shows becomes DefaultScheduleFolder of the name.
void SchedulesDialogTest::Fill(SchedulesDialog& dialog, const QString& name, bool weekly, int day,
                               const QTime& time, const QString& folder)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("scheduleName"))->setText(name);
    dialog.findChild<QComboBox*>(QStringLiteral("scheduleRepeat"))->setCurrentIndex(weekly ? 1 : 0);
    dialog.findChild<QComboBox*>(QStringLiteral("scheduleDay"))->setCurrentIndex(day - 1);
    dialog.findChild<QTimeEdit*>(QStringLiteral("scheduleTime"))->setTime(time);
    dialog.findChild<QLineEdit*>(QStringLiteral("scheduleFolder"))->setText(folder);
}

void SchedulesDialogTest::addKeepsListOptionsAndTime()
{
    SearchOptions options;
    options.region = QStringLiteral("JP");
    options.channelSizes = true;
    // The empty middle keyword line must survive as given, as the comparison of keywordLines
    // shows.
    SchedulesDialog dialog(nullptr, {"ramen", "", "sushi"}, options);
    // The day list starts disabled and only becomes enabled once Fill picks weekly.
    QVERIFY(!dialog.findChild<QComboBox*>(QStringLiteral("scheduleDay"))->isEnabled());
    Fill(dialog, QStringLiteral("Tokyo food"), true, 5, QTime(6, 45));
    QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("scheduleDay"))->isEnabled());
    dialog.findChild<QPushButton*>(QStringLiteral("addScheduleButton"))->click();

    const std::optional<Schedule> kept = ScheduleBook().Find(QStringLiteral("Tokyo food"));
    QVERIFY(kept);
    QCOMPARE(kept->keywordLines, QStringList({"ramen", "", "sushi"}));
    QCOMPARE(kept->options, options);
    // {true, 5, 6, 45} follows from Fill(true, 5, QTime(6, 45)), and the list below shows day 5 as
    // Friday.
    QCOMPARE(kept->timing, (TaskTiming{true, 5, 6, 45}));
    QCOMPARE(kept->folder, DefaultScheduleFolder(QStringLiteral("Tokyo food")));
    QCOMPARE(dialog.ListedNames(), QStringList{"Tokyo food"});
    const QTreeWidgetItem* line =
        dialog.findChild<QTreeWidget*>(QStringLiteral("scheduleList"))->topLevelItem(0);
    QCOMPARE(line->text(1), QStringLiteral("weekly Friday 06:45"));
    QCOMPARE(line->text(4), QStringLiteral("Not run yet"));
    // The name field is empty again for the next one.
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("scheduleName"))->text().isEmpty());
#ifndef Q_OS_WIN
    // Not held by systemd here: never shown as active, and said once, with the way to activate.
    QCOMPARE(line->text(2), QStringLiteral("-"));
    // Column 2 shows "-" and column 5 gives the reason when the scheduler does not hold the
    // schedule.
    QVERIFY2(line->text(5).startsWith(QStringLiteral("Not active: no systemd user manager runs "
                                                     "here (")),
             qPrintable(line->text(5)));
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Plain);
    QVERIFY2(records[0].text.startsWith(QStringLiteral("Schedule \"Tokyo food\" is kept, but it "
                                                       "is not active: no systemd user manager "
                                                       "runs here (")),
             qPrintable(records[0].text));
    // The space in the name appears as \x20 in the timer unit name, and the command quotes it.
    QVERIFY(records[0].text.contains(
        QStringLiteral("systemctl --user enable --now 'korvelo-schedule-Tokyo\\x20food.timer'")));
#endif
}

void SchedulesDialogTest::addRefusesWhatCannotBeKept_data()
{
    // Each row is an input that must be refused, with the message expected; the test adds the
    // final full stop.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad name") << QStringList{"ramen"} << "a/b"
                              << ""
                              << "'a/b' is not a schedule name: use letters, digits, spaces, - and "
                                 "_";
    QTest::newRow("no name") << QStringList{"ramen"} << ""
                             << ""
                             << "A schedule name is empty";
    QTest::newRow("no keyword") << QStringList{"", " "} << "food"
                                << ""
                                << "The keyword list is empty: type the keywords a schedule "
                                   "searches first";
    // The expected text is built with DefaultScheduleFolder and native separators, so it matches
    // on every platform.
    QTest::newRow("relative folder")
        << QStringList{"ramen"} << "food"
        << "runs"
        << "Give the folder as a full path, such as " +
               QDir::toNativeSeparators(DefaultScheduleFolder(QStringLiteral("food")));
}

void SchedulesDialogTest::addRefusesWhatCannotBeKept()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    SchedulesDialog dialog(nullptr, lines, SearchOptions{});
    Fill(dialog, name, false, 1, QTime(8, 0), folder);
    // Calls the slot directly: it must give exactly one Error box and keep nothing, neither in the
    // book nor in the list.
    dialog.AddClick();
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Error);
    QCOMPARE(records[0].text, message + QLatin1Char('.'));
    QVERIFY(ScheduleBook().List().isEmpty());
    QVERIFY(dialog.ListedNames().isEmpty());
}

void SchedulesDialogTest::removeAsksFirst()
{
    SchedulesDialog dialog(nullptr, {"ramen"}, SearchOptions{});
    Fill(dialog, QStringLiteral("a"), false, 1, QTime(8, 0));
    dialog.AddClick();
    Fill(dialog, QStringLiteral("b"), false, 1, QTime(9, 0));
    dialog.AddClick();
    QCOMPARE(dialog.ListedNames(), QStringList({"a", "b"}));
    // Discards the boxes from the two adds, so the count below covers only the two removals.
    MessageBox::TakeRecords();

    QVERIFY(dialog.ChooseSchedule(QStringLiteral("a")));
    // Answering No must leave both schedules listed; only the Yes answer removes "a".
    MessageBox::SetNextAnswer(QMessageBox::No);
    dialog.RemoveClick();
    QCOMPARE(dialog.ListedNames(), QStringList({"a", "b"}));
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    dialog.RemoveClick();
    QCOMPARE(dialog.ListedNames(), QStringList{"b"});
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].kind, MessageBox::Kind::Question);
    QCOMPARE(records[0].text, QStringLiteral("Remove the schedule \"a\"?"));
    QCOMPARE(ScheduleBook().List().size(), 1);
}

// trigger opens the dialog modally and blocks; the zero-delay timer fires inside its event loop,
// fills the form, adds and rejects it, which returns control. If no modal SchedulesDialog is
// active, shown stays false and the lambda changes nothing.
void SchedulesDialogTest::menuItemOpensItOverTheWindowsWork()
{
    MainWindow window;
    window.show();
    window.findChild<QPlainTextEdit*>(QStringLiteral("keywordsEdit"))->setPlainText("udon\nsoba");
    SearchOptions options;
    options.language = QStringLiteral("ja");
    window.SetSearchOptions(options);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SchedulesDialog*>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (!dialog)
            return;
        Fill(*dialog, QStringLiteral("noodles"), false, 1, QTime(5, 0));
        dialog->AddClick();
        dialog->reject();
    });
    window.findChild<QAction*>(QStringLiteral("schedulesAction"))->trigger();
    QVERIFY(shown);
    const std::optional<Schedule> kept = ScheduleBook().Find(QStringLiteral("noodles"));
    QVERIFY(kept);
    // Shows the dialog took the window's current keyword lines and search options, not the
    // defaults.
    QCOMPARE(kept->keywordLines, QStringList({"udon", "soba"}));
    QCOMPARE(kept->options.language, QStringLiteral("ja"));
    // Puts the window's options back to the defaults, which also become the saved options, as
    // menuOpensTheDialogAndSettingsRemember in tst_SearchOptionsWindow shows.
    window.SetSearchOptions(SearchOptions{});
}

QTEST_MAIN(SchedulesDialogTest)
#include "tst_SchedulesDialog.moc"
