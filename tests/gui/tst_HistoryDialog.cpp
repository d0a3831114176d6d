/*
 * Tests the main window's File > History dialog end to end. Each test drives the window's search
 * against a local HTTPS server that answers fixed search and details requests, so the runs land in
 * the history file. It then opens the dialog through its menu action and inspects or acts on it.
 * init deletes the history file, its side files, any moved-aside copies and the lock folder, so
 * every test starts without a history. Tests then reopen a separate HistoryStore on the same file
 * to check what the window wrote. Most tests build on two helpers: RunAndKeep produces a completed
 * run, and WithHistoryDialog opens the modal dialog and runs checks while its loop is active.
 */
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "WindowTestSupport.h"
#include "core/history/HistoryStore.h"
#include "core/platform/SecretStore.h"
#include "core/search/KeywordList.h"
#include "core/table/ResultsModel.h"
#include "gui/HistoryDialog.h"
#include "gui/MainWindow.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/summary/SummaryWindow.h"
#include "gui/table/ResultsView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using Response = TestHttpsServer::Response;

namespace {

// One video whose description runs over two lines: the history keeps the record as it
// arrived, line break included.
QByteArray VideoWithLines(const QByteArray& id, int views)
{
    // The escaped \n inside the raw string becomes a real line break once the JSON is parsed, so
    // the description is a two-line value; openGivesTheRunsMemoAndRows checks that the break
    // survives a trip through the history. views goes into viewCount as a quoted string, as all
    // statistics values are here.
    return R"({"kind":"youtube#video","id":")" + id +
           R"(","snippet":{"publishedAt":"2024-03-05T10:00:00Z","title":"Title of )" + id +
           R"(","description":"About )" + id + R"(\nsecond line","tags":["x","y"]},)" +
           R"("contentDetails":{"duration":"PT1M5S"},"statistics":{"viewCount":")" +
           QByteArray::number(views) + R"(","likeCount":"2","commentCount":"1"}})";
}

// Every HistoryStore opened in this file and every cleanup step in init works on this path, so all
// of them act on the same file the window writes; initTestCase checks that it lies under the
// session's data folder.
QString HistoryFile()
{
    return HistoryStore::DefaultFileName();
}

// The project file's bytes for what the window shows, written through File > Save.
QByteArray SavedProject(MainWindow& window, const QString& fileName)
{
    // The file dialog seam is given the name before the save, so no real dialog appears. A file
    // that cannot be opened afterwards yields empty bytes, which callers test with isEmpty.
    // Comparing two such saves byte for byte shows whether two window states are equal.
    FileDialog::SetNextFileName(fileName);
    window.SaveProjectAs();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class HistoryDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuItemFollowsSaveAndIsOffDuringRun();
    void openGivesTheRunsMemoAndRows();
    void summaryOfOpenedRunCountsToItsFetchDay();
    void listShowsRunsNewestFirst();
    void runEndInPlainWords_data();
    void runEndInPlainWords();
    void deleteAsksAndRemoves();
    void runGoingOnIsNotDeleted();
    void closingChangesNothing();
    void missingHistoryIsEmptyAndNotMade();
    void damagedHistoryIsMovedAsideAndSaid();
    void unusableHistoryIsSaidInPlainWords();
    void resumeGoesOnWithAStoppedRun();

private:
    std::unique_ptr<MainWindow> NewWindow();
    // Looked up by object name on every call; callers dereference the result directly.
    QPlainTextEdit* Memo(MainWindow& window)
    {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("keywordsEdit"));
    }
    // Runs the window's search over memo; the window keeps it in the history. The run's id, or
    // 0 when the newest run in the history is not that run, whole.
    qint64 RunAndKeep(MainWindow& window, const QString& memo);
    // Opens File > History... and runs steps while the dialog is shown; a dialog that steps
    // leave open is closed with Esc.
    void WithHistoryDialog(MainWindow& window, const std::function<void(HistoryDialog&)>& steps);

    // Made once in initTestCase and shared by every test; its canned responses are the only data
    // the runs receive.
    std::unique_ptr<TestHttpsServer> m_server;
    // Holds the project files saved by the tests; it lives as long as the test object, so the
    // paths stay valid across tests.
    QTemporaryDir m_dir;
};

// On Windows both checks require the test's own private profile folder; elsewhere they require the
// session's XDG_DATA_HOME. Either way the history file lies inside that folder, so deleting it in
// init cannot touch a real user's history.
void HistoryDialogTest::initTestCase()
{
    // The history file lives in the test session's private data folder: on Windows the profile
    // of the test's own Wine prefix.
#ifdef Q_OS_WIN
    QVERIFY2(qEnvironmentVariable("KORVELO_WINE_OWN_PREFIX") == QLatin1String("1"),
             "run through scripts/build-windows.sh --test, in a Wine prefix of the test's own");
    QVERIFY(HistoryFile().startsWith(QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")),
                                     Qt::CaseInsensitive));
#else
    QVERIFY2(qEnvironmentVariableIsSet("XDG_DATA_HOME"), "run inside scripts/test-session.sh");
    QVERIFY(HistoryFile().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
#endif

    m_server = std::make_unique<TestHttpsServer>();
    // Query one answers three ids and query two answers two, so a memo with both keywords yields
    // five rows: a1, a2, a3, b1, b2 in that order.
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=one&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"a1", "a2", "a3"}, "77")));
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=two&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"b1", "b2"}, "77")));
    // views += 7 runs before each call, so the ids get view counts 12, 19, 26, 33 and 40 in list
    // order; the different values give sorting by views a definite order.
    int views = 5;
    for (const QByteArray id : {"a1", "a2", "a3", "b1", "b2"})
        m_server->SetResponse("/youtube/v3/videos?id=" + id +
                                  "&key=K&part=snippet,contentDetails,statistics,status",
                              Response::Json(DetailsBody(VideoWithLines(id, views += 7))));
}

void HistoryDialogTest::init()
{
    ClearApiKey();
    MessageBox::ResetSeam();
    FileDialog::ResetSeam();
    MessageBox::SetAutoAnswer(true);
    // Each test starts without a history.
    const QString file = HistoryFile();
    // A folder at the file's path cannot be removed by QFile::remove, so it is removed recursively
    // first.
    QDir(file).removeRecursively(); // made a folder by unusableHistoryIsSaidInPlainWords
    // SQLite's write-ahead log and shared-memory side files have the same name plus these
    // suffixes; left behind, they could carry old content into the next test's file.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    const QDir folder = QFileInfo(file).dir();
    // Moved-aside copies left by damagedHistoryIsMovedAsideAndSaid would otherwise pile up and
    // change the count that test checks.
    for (const QString& aside : folder.entryList({QStringLiteral("history.sqlite.corrupt-*")}))
        QFile::remove(folder.filePath(aside));
    QDir(folder.filePath(QStringLiteral("history-locks"))).removeRecursively();
    QVERIFY(!QFileInfo::exists(file));
}

void HistoryDialogTest::cleanup()
{
    MessageBox::ResetSeam();
    FileDialog::ResetSeam();
}

// Each test gets a fresh, shown window pointed at the shared server, with the key K that every
// canned request path contains.
std::unique_ptr<MainWindow> HistoryDialogTest::NewWindow()
{
    auto window = ShowWindowFor(*m_server);
    SetKey(*window, QStringLiteral("K"));
    return window;
}

// StartSearch returns only after the run has ended, so the newest run is already in the file when
// this reads it. index 0 of ListRuns is the newest run, the order listShowsRunsNewestFirst checks.
// The run counts as kept only if its keyword lines equal KeywordLines(memo), it completed, and its
// row count equals the table's. On an empty list, value(0) gives a default-constructed summary.
qint64 HistoryDialogTest::RunAndKeep(MainWindow& window, const QString& memo)
{
    Memo(window)->setPlainText(memo);
    window.StartSearch();
    // A fresh store on the same file, closed again when this function returns, so the window's own
    // store stays the only one open during later steps.
    HistoryStore store(HistoryFile());
    const RunSummary run = store.ListRuns().value(0);
    const bool kept = run.keywordLines == KeywordLines(memo) && run.state == RunState::Completed &&
                      run.rowCount == window.Results().RowCount();
    return kept ? run.id : 0;
}

// trigger() blocks inside the dialog's modal loop, so the steps are queued on a zero timer that
// fires inside that loop. If no HistoryDialog is found, whatever modal widget is active is closed:
// trigger() then returns and shown stays false, which fails the test instead of hanging it. The
// last check requires the dialog to be destroyed after closing, not just hidden.
void HistoryDialogTest::WithHistoryDialog(MainWindow& window,
                                          const std::function<void(HistoryDialog&)>& steps)
{
    bool shown = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<HistoryDialog*>();
        if (!dialog) {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        shown = true;
        // The offscreen platform activates no window by itself.
        QApplication::setActiveWindow(dialog);
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("dialog not active");
        steps(*dialog);
        if (dialog->isVisible())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QAction* history = window.findChild<QAction*>(QStringLiteral("historyAction"));
    // The item must be on here; a disabled action would open nothing, and the queued timer would
    // find no dialog.
    QVERIFY(history && history->isEnabled());
    history->trigger();
    QVERIFY(shown);
    QVERIFY(!window.findChild<HistoryDialog*>());
}

// The handler runs inside the run, once per appended row. Query one returns three videos, so it
// records three samples, and each must show the item off. Triggering a disabled QAction does
// nothing, so no dialog is created mid-run. After the run the item is on again.
void HistoryDialogTest::menuItemFollowsSaveAndIsOffDuringRun()
{
    auto window = NewWindow();
    QStringList menu;
    for (QAction* action : window->findChild<QMenu*>(QStringLiteral("fileMenu"))->actions())
        menu.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // The same list is checked in MainTest::layoutAndNames; both must change together.
    QCOMPARE(menu, QStringList({"&Open...", "Open &Recent", "&Save...", "&History...",
                                "Sche&dules...", "-", "&Export Results", "-", "Se&ttings...",
                                "-", "E&xit"}));

    QAction* history = window->findChild<QAction*>(QStringLiteral("historyAction"));
    QVERIFY(history->isEnabled());
    QList<bool> enabledAtRows;
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, this, [&] {
        enabledAtRows.append(history->isEnabled());
        // A trigger while the item is off opens nothing.
        history->trigger();
    });
    Memo(*window)->setPlainText(QStringLiteral("one"));
    window->StartSearch();
    QCOMPARE(enabledAtRows, QList<bool>({false, false, false}));
    QVERIFY(!window->findChild<HistoryDialog*>());
    QVERIFY(history->isEnabled());
}

void HistoryDialogTest::openGivesTheRunsMemoAndRows()
{
    auto window = NewWindow();
    // Lines as typed: a blank line and blanks around a keyword stay in the memo.
    const QString memo = QStringLiteral("one\n\n  two ");
    const qint64 runId = RunAndKeep(*window, memo);
    QVERIFY(runId > 0);
    QCOMPARE(window->Results().RowCount(), 5);
    // The baseline project: the project saved after reopening the run must match it byte for byte,
    // so memo, row order and every cell must come back identical.
    const QByteArray afterRun = SavedProject(*window, m_dir.filePath(QStringLiteral("run.kvo")));
    QVERIFY(!afterRun.isEmpty());

    // Other work in the window, sorted: Open replaces it with the run's rows in arrival order.
    window->findChild<ResultsView*>(QStringLiteral("resultsView"))->SortByColumn(ColumnRank);
    // After the sort the first row carries rank 5, so the table is no longer in arrival order
    // before the run is opened over it.
    QCOMPARE(window->Results().Row(0).cells[ColumnRank], QStringLiteral("5"));
    Memo(*window)->setPlainText(QStringLiteral("something else"));

    // With one run in the list, that run is already chosen and the list has focus, so a bare
    // Return opens it and the dialog hides itself.
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("runs"));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(dialog.ChosenRun(), runId);
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
    });

    // The memo comes back exactly as typed, with the blank line and the blanks around two, and the
    // rows come back in arrival order with ranks 1 to 5.
    QCOMPARE(Memo(*window)->toPlainText(), memo);
    QCOMPARE(window->Results().RowCount(), 5);
    const QStringList ids = {"a1", "a2", "a3", "b1", "b2"};
    for (int i = 0; i < ids.size(); ++i) {
        const ResultRow& row = window->Results().Row(i);
        QCOMPARE(row.record->id, ids[i]);
        QCOMPARE(row.cells[ColumnRank], QString::number(i + 1));
        QCOMPARE(row.record->description, QStringLiteral("About %1\nsecond line").arg(ids[i]));
    }
    QCOMPARE(SavedProject(*window, m_dir.filePath(QStringLiteral("opened.kvo"))), afterRun);
    // EnableRunButtons(true), as after File > Open.
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("startButton"))->isEnabled());
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("clearButton"))->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isEnabled());
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    // A double click opens too.
    window->ClearAll();
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("runs"));
        const QRect line = list->visualItemRect(list->topLevelItem(0));
        // Qt Test's double click sends the second press only.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line.center());
    });
    QCOMPARE(Memo(*window)->toPlainText(), memo);
    QCOMPARE(window->Results().RowCount(), 5);
}

// The summary measures a video's age from a reference day: today for a live run or a project from
// File > Open, and the day the rows arrived for a run opened from the history. age() processes
// events first so the summary has caught up; -1 stands for no summaries or no median. Example:
// with upload on 2024-03-05 and fetchDay twelve days before today, the expected age is twelve less
// than today's value.
void HistoryDialogTest::summaryOfOpenedRunCountsToItsFetchDay()
{
    auto window = NewWindow();
    window->findChild<QAction*>(QStringLiteral("summaryAction"))->trigger();
    SummaryWindow* summary = window->Summary();
    QVERIFY(summary && summary->isVisible());
    // Every video was uploaded on 3/5/24; the summary's first keyword's median age in days.
    const QDate uploaded(2024, 3, 5);
    const auto age = [&] {
        QApplication::processEvents();
        const std::vector<KeywordSummary>& summaries = summary->Summaries();
        return summaries.empty() ? -1 : int(summaries.front().medianAgeDays.value_or(-1));
    };
    const int today = int(uploaded.daysTo(QDate::currentDate()));

    const qint64 runId = RunAndKeep(*window, QStringLiteral("one"));
    QVERIFY(runId > 0);
    QCOMPARE(age(), today);
    const QString project = m_dir.filePath(QStringLiteral("fetched.kvo"));
    QVERIFY(!SavedProject(*window, project).isEmpty());

    // The run's rows arrived twelve days ago, the last one late in that day (UTC here).
    const QDate fetchDay = QDate::currentDate().addDays(-12);
    {
        // The inner block destroys the QSqlDatabase and QSqlQuery handles before removeDatabase,
        // since Qt warns when a connection is removed while still in use.
        const QString connection = QStringLiteral("look");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(HistoryFile());
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("UPDATE rows SET arrived = '%1'")
                                   .arg(QDateTime(fetchDay.addDays(-1), QTime(9, 0), Qt::UTC)
                                            .toString(Qt::ISODateWithMs))));
            QVERIFY(query.exec(
                QStringLiteral("UPDATE rows SET arrived = '%1' WHERE position = 2")
                    .arg(QDateTime(fetchDay, QTime(23, 30), Qt::UTC).toString(Qt::ISODateWithMs))));
        }
        QSqlDatabase::removeDatabase(connection);
    }
    // The run is chosen by id and OpenClick is called directly, so this path does not depend on
    // keys or on which run the list preselects.
    const auto openRun = [&] {
        WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
            QVERIFY(dialog.ChooseRun(runId));
            dialog.OpenClick();
        });
    };

    openRun();
    // Three rows, because the run searched only keyword one.
    QCOMPARE(window->Results().RowCount(), 3);
    QCOMPARE(age(), int(uploaded.daysTo(fetchDay)));
    // A sort keeps the run's day.
    window->findChild<ResultsView*>(QStringLiteral("resultsView"))->SortByColumn(ColumnViews);
    QCOMPARE(age(), int(uploaded.daysTo(fetchDay)));

    // File > Open and a new run go back to today; Clear empties the summary.
    window->ClearAll();
    QCOMPARE(age(), -1);
    openRun();
    QCOMPARE(age(), int(uploaded.daysTo(fetchDay)));
    // Reopening the project saved earlier brings back the same three rows, but the reference day
    // returns to today.
    FileDialog::SetNextFileName(project);
    window->OpenProject();
    QCOMPARE(window->Results().RowCount(), 3);
    QCOMPARE(age(), today);

    openRun();
    QCOMPARE(age(), int(uploaded.daysTo(fetchDay)));
    // A new live search also puts the reference day back to today.
    Memo(*window)->setPlainText(QStringLiteral("one"));
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 3);
    QCOMPARE(age(), today);
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// Two runs are made: two, with 2 rows, then one, blank, " two", with 5 rows. The Keywords column
// reads "one, two" for the second run, so blank lines are left out and the blanks around a keyword
// do not show. ListRuns, read before the dialog opens, has the same order as the list, so runs[i]
// supplies the expected Started text in local time, short format.
void HistoryDialogTest::listShowsRunsNewestFirst()
{
    auto window = NewWindow();
    const qint64 first = RunAndKeep(*window, QStringLiteral("two"));
    const qint64 second = RunAndKeep(*window, QStringLiteral("one\n\n two\n"));
    // Run ids grow with each run, so second > first also shows which run is newer.
    QVERIFY(first > 0 && second > first);
    QList<RunSummary> runs;
    {
        HistoryStore store(HistoryFile());
        runs = store.ListRuns();
    }
    QCOMPARE(runs.size(), 2);

    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Korvelo - History"));
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("runs"));
        QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("note"))->isVisible());
        QCOMPARE(list->accessibleName(), QStringLiteral("Runs"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("open"))->accessibleName(),
                 QStringLiteral("Open run"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("delete"))->accessibleName(),
                 QStringLiteral("Delete run"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("close"))->accessibleName(),
                 QStringLiteral("Close history"));
        QStringList headers;
        for (int column = 0; column < list->columnCount(); ++column)
            headers.append(list->headerItem()->text(column));
        QCOMPARE(headers, QStringList({"Started", "Keywords", "Rows", "How it ended"}));

        QCOMPARE(list->topLevelItemCount(), 2);
        const QList<qint64> ids = {second, first};
        const QStringList keywords = {"one, two", "two"};
        const QStringList rows = {"5", "2"};
        for (int i = 0; i < 2; ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // Each item carries its run id under Qt::UserRole in column 0; that id is what
            // ChosenRun reports.
            QCOMPARE(item->data(0, Qt::UserRole).toLongLong(), ids[i]);
            QCOMPARE(item->text(0), QLocale::system().toString(runs[i].startedUtc.toLocalTime(),
                                                               QLocale::ShortFormat));
            QCOMPARE(item->text(1), keywords[i]);
            QCOMPARE(item->text(2), rows[i]);
            QCOMPARE(item->text(3), QStringLiteral("Completed"));
        }
        // The newest is chosen; the arrow keys move the choice.
        QCOMPARE(dialog.ChosenRun(), second);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(dialog.ChosenRun(), first);
    });
}

// A Failed run's message is shown after "Failed: "; the other states are given no message and show
// fixed words.
void HistoryDialogTest::runEndInPlainWords_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("completed") << int(RunState::Completed) << QString()
                               << QStringLiteral("Completed");
    QTest::newRow("stopped") << int(RunState::Stopped) << QString() << QStringLiteral("Stopped");
    QTest::newRow("declined") << int(RunState::Declined) << QString()
                              << QStringLiteral("Ended after a failed search");
    QTest::newRow("failed") << int(RunState::Failed)
                            << QStringLiteral(R"(The search response has no "items" value)")
                            << QStringLiteral(
                                   R"(Failed: The search response has no "items" value)");
    QTest::newRow("interrupted") << int(RunState::Interrupted) << QString()
                                 << QStringLiteral("Interrupted");
}

// The run is written before the window exists, by a separate store with a command-line source. For
// Interrupted the run is begun but never finished and the store is closed. With its owner gone,
// the dialog shows Interrupted rather than the Still going on of runGoingOnIsNotDeleted, where the
// store stays open. The Rows column reads 0 in every case.
void HistoryDialogTest::runEndInPlainWords()
{
    QFETCH(int, state);
    QFETCH(QString, message);
    QFETCH(QString, text);
    {
        HistoryStore store(HistoryFile());
        const qint64 runId = store.BeginRun(RunSource::CommandLine, {QStringLiteral("k")},
                                            KeyFingerprint(QStringLiteral("K")));
        if (RunState(state) != RunState::Interrupted)
            store.FinishRun(runId, RunState(state), message, 1, 0);
        // Otherwise the store ends with the run unfinished: its program is gone.
    }
    auto window = NewWindow();
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("runs"));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(3), text);
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("0"));
    });
}

// Run two, with 2 rows, then run one, with 3 rows; newest first, so run one is chosen. The
// confirmation names its start time, keywords and row count. SetNextAnswer sets the answer to the
// next question only. No keeps everything. Yes removes the run from both list and file and moves
// the choice to the older run. When the last run is deleted, nothing is chosen, Open and Delete
// turn off, the note appears, and Delete asks nothing more.
void HistoryDialogTest::deleteAsksAndRemoves()
{
    auto window = NewWindow();
    const qint64 older = RunAndKeep(*window, QStringLiteral("two"));
    const qint64 newer = RunAndKeep(*window, QStringLiteral("one"));
    QVERIFY(older > 0 && newer > older);
    // The memo after both runs, "one", kept to show that deleting runs leaves the window alone.
    const QString memo = Memo(*window)->toPlainText();

    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("runs"));
        QCOMPARE(dialog.ChosenRun(), newer);
        const QString started = list->topLevelItem(0)->text(0);

        // No keeps it.
        MessageBox::SetNextAnswer(QMessageBox::No);
        QTest::keyClick(list, Qt::Key_Delete);
        QList<MessageBox::Record> asked = MessageBox::TakeRecords();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, MessageBox::Kind::Question);
        QCOMPARE(asked[0].caption, QStringLiteral("Confirm"));
        QCOMPARE(asked[0].text,
                 QStringLiteral("Delete the run started %1 from the history?\nKeywords: one\n"
                                "Rows: 3")
                     .arg(started));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(dialog.ChosenRun(), newer);

        // Yes removes it from the list and from the file; the next run is chosen.
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(MessageBox::TakeRecords().size(), 1);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(dialog.ChosenRun(), older);
        {
            // A separate store reads the file while the dialog is still open, so the deletion is
            // written at once, not on close.
            HistoryStore store(HistoryFile());
            QVERIFY(!store.FindRun(newer));
            QVERIFY(store.FindRun(older));
        }

        // The Delete button asks the same way; the last run gone leaves nothing to choose.
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
        QCOMPARE(MessageBox::TakeRecords().size(), 1);
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(dialog.ChosenRun(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("open"))->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("delete"))->isEnabled());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("note"))->text(),
                 QStringLiteral("The history holds no runs yet."));
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(MessageBox::TakeRecords().isEmpty());
    });
    // Deleting changes nothing in the window.
    QCOMPARE(Memo(*window)->toPlainText(), memo);
    // The table still holds the three rows of the last run.
    QCOMPARE(window->Results().RowCount(), 3);
    HistoryStore store(HistoryFile());
    QVERIFY(store.ListRuns().isEmpty());
}

// running stays open for the whole test, so the run it began still counts as going on. Answering
// Yes to the confirmation leads to a second, plain message instead of a deletion: the two records
// are the question and then the refusal. The run stays in the list, stays chosen and stays in the
// store.
void HistoryDialogTest::runGoingOnIsNotDeleted()
{
    // A run of another program that is still at it.
    HistoryStore running(HistoryFile());
    const qint64 runId = running.BeginRun(RunSource::CommandLine, {QStringLiteral("one")},
                                          KeyFingerprint(QStringLiteral("K")));
    auto window = NewWindow();
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("runs"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("Still going on"));
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        QTest::keyClick(list, Qt::Key_Delete);
        const QList<MessageBox::Record> records = MessageBox::TakeRecords();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].kind, MessageBox::Kind::Plain);
        QCOMPARE(records[1].text,
                 QStringLiteral("This run is still going on. It can be deleted once it ends."));
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(dialog.ChosenRun(), runId);
    });
    QVERIFY(running.FindRun(runId));
}

// The memo is changed to two after the run, and neither Esc nor Close brings back the run's memo
// one or changes its three rows.
void HistoryDialogTest::closingChangesNothing()
{
    auto window = NewWindow();
    QVERIFY(RunAndKeep(*window, QStringLiteral("one")) > 0);
    Memo(*window)->setPlainText(QStringLiteral("two"));

    // Esc and Close leave the window as it was.
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        QTest::keyClick(dialog.findChild<QTreeWidget*>(QStringLiteral("runs")), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    });
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    QCOMPARE(Memo(*window)->toPlainText(), QStringLiteral("two"));
    QCOMPARE(window->Results().RowCount(), 3);
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// With no file, the dialog shows the note, lists nothing, turns Open off and puts focus on Close.
// Return is pressed, then WithHistoryDialog's Esc closes the dialog. Merely opening the dialog
// must not create the history file.
void HistoryDialogTest::missingHistoryIsEmptyAndNotMade()
{
    auto window = NewWindow();
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("note"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("The history holds no runs yet."));
        QCOMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("runs"))->topLevelItemCount(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("open"))->isEnabled());
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("close"))->hasFocus());
        // Enter with nothing to open does nothing; Esc closes.
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    QVERIFY(!QFileInfo::exists(HistoryFile()));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// 8192 bytes of 'x' are not an SQLite database. Opening the dialog moves the file aside under a
// history.sqlite.corrupt-* name and names the original path in the note. Exactly one moved-aside
// copy must exist; it is removed here. The next run then writes a fresh file, and no message box
// appears.
void HistoryDialogTest::damagedHistoryIsMovedAsideAndSaid()
{
    QVERIFY(QDir().mkpath(QFileInfo(HistoryFile()).absolutePath()));
    QFile file(HistoryFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    auto window = NewWindow();
    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("note"));
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().startsWith(QStringLiteral("The research history file \"") +
                                         HistoryFile() + QStringLiteral("\" was damaged.")),
                 qPrintable(note->text()));
        QCOMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("runs"))->topLevelItemCount(), 0);
    });
    const QStringList aside =
        QFileInfo(HistoryFile()).dir().entryList({QStringLiteral("history.sqlite.corrupt-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(QDir(QFileInfo(HistoryFile()).absolutePath()).remove(aside[0]));

    // The fresh file keeps the next run.
    QVERIFY(RunAndKeep(*window, QStringLiteral("two")) > 0);
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// A folder at the file's path makes the history unusable. The note gives the reason and the path,
// and is plain text, so a path containing markup characters shows as typed. Open and Delete are
// off, and the memo keeps its text.
void HistoryDialogTest::unusableHistoryIsSaidInPlainWords()
{
    auto window = NewWindow();
    Memo(*window)->setPlainText(QStringLiteral("kept"));
    // A folder where the file should be: it cannot be opened as a database.
    QVERIFY(QDir().mkpath(HistoryFile()));

    WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("note"));
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().startsWith(QStringLiteral("The history cannot be shown.\nThe "
                                                        "research history is off: \"") +
                                         HistoryFile() + QLatin1Char('"')),
                 qPrintable(note->text()));
        QCOMPARE(note->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.findChild<QTreeWidget*>(QStringLiteral("runs"))->topLevelItemCount(), 0);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("open"))->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("delete"))->isEnabled());
    });
    QCOMPARE(Memo(*window)->toPlainText(), QStringLiteral("kept"));
    QVERIFY(MessageBox::TakeRecords().isEmpty());

    // The dialog has told the problem: the run that follows goes on without the history and
    // does not tell it again.
    Memo(*window)->setPlainText(QStringLiteral("two"));
    // Keyword two still brings its two rows without the history, and no message repeats the
    // problem the dialog already showed.
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 2);
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// A whole run of one, blank, two gives five rows and a baseline project. A second run of the same
// memo is cancelled at the first row: keyword one still finishes with three rows, two is never
// searched, and the run is Stopped. ClearRecords before it means the request counts start with the
// cancelled run: one search and three details, so 4.
void HistoryDialogTest::resumeGoesOnWithAStoppedRun()
{
    auto window = NewWindow();
    const QString memo = QStringLiteral("one\n\ntwo");
    const qint64 whole = RunAndKeep(*window, memo);
    QVERIFY(whole > 0);
    const QByteArray uninterrupted =
        SavedProject(*window, m_dir.filePath(QStringLiteral("whole.kvo")));
    QVERIFY(!uninterrupted.isEmpty());
    window->ClearAll();
    m_server->ClearRecords();

    // Cancel at the first row: keyword one's videos are still fetched, two is never searched.
    Memo(*window)->setPlainText(memo);
    // The connection is kept so it can be disconnected; otherwise every later run, including the
    // resumed one, would cancel at its first row.
    const QMetaObject::Connection cancel =
        connect(&window->Results(), &QAbstractItemModel::rowsInserted, this,
                [&] { window->CancelSearch(); });
    window->StartSearch();
    disconnect(cancel);
    QCOMPARE(window->Results().RowCount(), 3);
    qint64 stopped = 0;
    {
        HistoryStore store(HistoryFile());
        const RunSummary run = store.ListRuns().value(0);
        QCOMPARE(run.state, RunState::Stopped);
        stopped = run.id;
    }
    window->ClearAll();
    Memo(*window)->setPlainText(QStringLiteral("other work"));

    // A completed run offers nothing to resume, so the button is off for whole and on for the
    // stopped run. Clicking it closes the dialog, and the resume goes through the window.
    const auto resume = [&] {
        WithHistoryDialog(*window, [&](HistoryDialog& dialog) {
            auto* button = dialog.findChild<QPushButton*>(QStringLiteral("resume"));
            QCOMPARE(button->accessibleName(), QStringLiteral("Resume run"));
            // A completed run has nothing to go on with.
            QVERIFY(dialog.ChooseRun(whole));
            QVERIFY(!button->isEnabled());
            QVERIFY(dialog.ChooseRun(stopped));
            QVERIFY(button->isEnabled());
            button->click();
            QVERIFY(!dialog.isVisible());
        });
    };

    QVERIFY(MessageBox::TakeRecords().isEmpty());
    // The searches-left question comes first, as before Start; No leaves everything as it was.
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    settings.setValue(QStringLiteral("Quota/SearchesPerDay"), 3);
    settings.sync();
    MessageBox::SetAutoAnswer(false);
    MessageBox::SetNextAnswer(QMessageBox::No);
    resume();
    settings.remove(QStringLiteral("Quota/SearchesPerDay"));
    settings.sync();
    const QList<MessageBox::Record> asked = MessageBox::TakeRecords();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].text.startsWith(QStringLiteral("This run needs 1 search;")));
    QCOMPARE(Memo(*window)->toPlainText(), QStringLiteral("other work"));
    QCOMPARE(window->Results().RowCount(), 0);
    // Declining sends nothing: the total stays at the four requests of the stopped run.
    QCOMPARE(m_server->Requests().size(), 3 + 1);

    MessageBox::SetAutoAnswer(true);
    // Accepting adds one search for two and details for b1 and b2: 4 + 3 = 7 requests in all. The
    // memo and all five rows return, and the saved project equals the uninterrupted one byte for
    // byte.
    resume();
    QCOMPARE(Memo(*window)->toPlainText(), memo);
    QCOMPARE(window->Results().RowCount(), 5);
    QCOMPARE(SavedProject(*window, m_dir.filePath(QStringLiteral("resumed.kvo"))), uninterrupted);
    int searches = 0;
    for (const TestHttpsServer::Request& request : m_server->Requests()) {
        if (request.target.contains("/search?")) {
            ++searches;
            QVERIFY(request.target.contains("&q=one&") || request.target.contains("&q=two&"));
        }
    }
    // One and two once each: the stopped run's search is not sent again.
    QCOMPARE(searches, 2);
    QCOMPARE(m_server->Requests().size(), 4 + 3);

    // Resuming continues the same run record rather than adding one: there are still two runs, and
    // the newest is the stopped run's id, now Completed with 5 rows.
    HistoryStore store(HistoryFile());
    const QList<RunSummary> runs = store.ListRuns();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].id, stopped);
    QCOMPARE(runs[0].state, RunState::Completed);
    QCOMPARE(runs[0].rowCount, 5);
    QVERIFY(window->findChild<QPushButton*>(QStringLiteral("startButton"))->isEnabled());
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isEnabled());
}

QTEST_MAIN(HistoryDialogTest)
#include "tst_HistoryDialog.moc"
