/*
 * Tests the main window against a local HTTPS server with canned search and details responses.
 * Covered areas: layout and object names, editing the API key, how the memo's text turns Start,
 * Cancel and Clear on, filling the table during a run, and cancelling or closing mid-run. Also
 * covered are error boxes, opening, saving and exporting projects with their failure paths, and
 * the research history the window writes. Every test makes a fresh window. The MessageBox,
 * FileDialog and ShellOpen seams are reset around each test, so boxes are recorded and
 * auto-answered and file dialogs return a preset name. initTestCase points XDG_DATA_HOME at a
 * temporary folder, so history and quota state come only from this program.
 */
#include "ApiResponses.h"
#include "FullDisk.h"
#include "TestHttpsServer.h"
#include "WindowTestSupport.h"
#include "core/files/ProjectFile.h"
#include "core/history/HistoryStore.h"
#include "core/platform/SecretStore.h"
#include "core/table/ResultsModel.h"
#include "gui/MainWindow.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/ShellOpen.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using Response = TestHttpsServer::Response;

namespace {

// The details response of one video as the window's tests use it.
QByteArray DetailsFor(const QByteArray& id)
{
    // Every id gets the same statistics, so view, like and comment cells are equal across rows;
    // the tests here check rank, keyword, title and result count instead.
    return DetailsBody(
        VideoJson(id, {}, R"("statistics":{"viewCount":"10","likeCount":"2","commentCount":"1"})"));
}

// The enabled states of the Start, Cancel and Clear buttons, in that order. The defaulted == lets
// QCOMPARE compare a whole snapshot against a braced value.
struct Commands
{
    bool start, cancel, clear;
    bool operator==(const Commands&) const = default;
};

} // namespace

class MainTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndNames();
    void firstStartWithoutKey();
    void keyEditor();
    void memoLineCountDrivesStart_data();
    void memoLineCountDrivesStart();
    void clearEmptiesEverything();
    void runFillsTableLive();
    void cancelFinishesKeywordInProgress();
    void secondStartEmptiesTableFirst();
    void runEndedByErrorRestoresStates();
    void openSaveAndExport();
    void openFailureKeepsWork();
    void memoTextReadRaw_data();
    void memoTextReadRaw();
    void openKeepsTrailingEmptyLines_data();
    void openKeepsTrailingEmptyLines();
    void openDialogTakesAnyName();
    void openRefusesSpecialFiles();
    void failedSavesShowTheErrorBox_data();
    void failedSavesShowTheErrorBox();
    void memoHasNoHorizontalScrollBar();
    void closeDuringRunEndsProgram();
    void runIsKeptInTheHistory();
    void historyOffBySetting();
    void historyProblemWarnsOnceAfterTheRun();

private:
    std::unique_ptr<MainWindow> NewWindow();
    Commands CommandsOf(MainWindow& window)
    {
        return {Find<QPushButton>(window, "startButton")->isEnabled(),
                Find<QPushButton>(window, "cancelButton")->isEnabled(),
                Find<QPushButton>(window, "clearButton")->isEnabled()};
    }

    // Made once in initTestCase and shared; init clears its request records so each test sees only
    // its own requests.
    std::unique_ptr<TestHttpsServer> m_server;
    // Its data subfolder becomes XDG_DATA_HOME, so it must live for the whole program, as it does
    // as a member of the test object.
    QTemporaryDir m_dir;
};

void MainTest::initTestCase()
{
    // A history of its own: searches counted by other tests of the session must not bring the
    // quota's confirmation into these runs.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    // Set before any window or HistoryStore exists, so every default history path resolves under
    // the temporary folder.
    m_server = std::make_unique<TestHttpsServer>();
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=one&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"a1", "a2", "a3"}, "77")));
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=two&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"b1", "b2"}, "77")));
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=three&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"c1"}, "77")));
    // Not JSON, so a run reaching broken ends with an error; runEndedByErrorRestoresStates relies
    // on it.
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=broken&maxResults=20&type=video",
                          Response::Json("<html>not json</html>"));
    for (const QByteArray id : {"a1", "a2", "a3", "b1", "b2", "c1"})
        m_server->SetResponse("/youtube/v3/videos?id=" + id +
                                  "&key=K&part=snippet,contentDetails,statistics,status",
                              Response::Json(DetailsFor(id)));
}

void MainTest::init()
{
    // Every window starts without a key unless the test calls SetKey, which firstStartWithoutKey
    // and keyEditor depend on.
    ClearApiKey();
    m_server->ClearRecords();
    MessageBox::ResetSeam();
    FileDialog::ResetSeam();
    ShellOpen::ResetSeam();
    MessageBox::SetAutoAnswer(true);
}

void MainTest::cleanup()
{
    MessageBox::ResetSeam();
    FileDialog::ResetSeam();
    ShellOpen::ResetSeam();
}

std::unique_ptr<MainWindow> MainTest::NewWindow()
{
    auto window = ShowWindowFor(*m_server);
    return window;
}

// Exact pixel sizes and geometry are checked, so any layout change must update these numbers. The
// key edit hides its text with password echo, and the accessible names are what screen readers
// announce.
void MainTest::layoutAndNames()
{
    auto window = NewWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvelo"));
    QVERIFY(!window->windowIcon().pixmap(32, 32).isNull());
    QCOMPARE(window->centralWidget()->size().width(), 996);
    QCOMPARE(Find<QWidget>(*window, "keywordPanel")->height(), 160);
    QCOMPARE(Find<QPushButton>(*window, "startButton")->geometry(), QRect(498, 65, 140, 25));
    QCOMPARE(Find<QPushButton>(*window, "setKeyButton")->text(),
             QStringLiteral("Set/Change API &key"));
    QCOMPARE(Find<QLineEdit>(*window, "keyEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(Find<QLineEdit>(*window, "keyEdit")->accessibleName(), QStringLiteral("API key"));
    QCOMPARE(Find<QPlainTextEdit>(*window, "keywordsEdit")->accessibleName(),
             QStringLiteral("Keywords"));
    QCOMPARE(Find<QWidget>(*window, "resultsView")->accessibleName(), QStringLiteral("Results"));
    QStringList menu;
    for (QAction* action : Find<QMenu>(*window, "fileMenu")->actions())
        menu.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(menu, QStringList({"&Open...", "Open &Recent", "&Save...", "&History...",
                                "Sche&dules...", "-", "&Export Results", "-", "Se&ttings...",
                                "-", "E&xit"}));
}

// With no key, all three commands stay off even while the memo has text. Saving the first key
// alone turns Start and Clear on, so the rules are applied again when the key changes, not only
// when the memo does.
void MainTest::firstStartWithoutKey()
{
    auto window = NewWindow();
    QVERIFY(window->ApiKey().isEmpty());
    QCOMPARE(CommandsOf(*window), (Commands{false, false, false}));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    QTest::keyClicks(memo, "rock");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "jazz");
    QCOMPARE(memo->toPlainText(), QStringLiteral("rock\njazz"));
    QCOMPARE(CommandsOf(*window), (Commands{false, false, false}));
    // The first key saved brings the idle rules into force.
    SetKey(*window, QStringLiteral("K"));
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));
}

// An empty key is refused with a plain message; the editor stays open with focus, and no key is
// stored. Two blanks are accepted as the key without trimming. A new window reads "old key " back
// with its trailing blank. Esc cancels an edit, and opening the editor again always shows the
// stored key, not the last typed text.
void MainTest::keyEditor()
{
    auto window = NewWindow();
    auto* edit = Find<QLineEdit>(*window, "keyEdit");
    auto* save = Find<QPushButton>(*window, "saveKeyButton");

    window->EditApiKey();
    QVERIFY(edit->isVisible() && save->isVisible());
    edit->clear();
    window->SaveEditedKey();
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Plain);
    QCOMPARE(records[0].text, QStringLiteral("API key can not be empty"));
    QVERIFY(edit->isVisible());
    QVERIFY(edit->hasFocus());
    QVERIFY(window->ApiKey().isEmpty());

    // Blanks are the key, kept exactly, also across a restart.
    edit->setText(QStringLiteral("  "));
    window->SaveEditedKey();
    QVERIFY(!edit->isVisible());
    QCOMPARE(window->ApiKey(), QStringLiteral("  "));
    SetKey(*window, QStringLiteral("old key "));
    // The old window is destroyed before the new one is made, so the new one can only get the key
    // from storage.
    window.reset();
    window = NewWindow();
    QCOMPARE(window->ApiKey(), QStringLiteral("old key "));

    // Cancel keeps the old key; reopening shows the current key, not the typed text.
    edit = Find<QLineEdit>(*window, "keyEdit");
    window->EditApiKey();
    edit->setText(QStringLiteral("typed"));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QVERIFY(!edit->isVisible());
    QCOMPARE(window->ApiKey(), QStringLiteral("old key "));
    window->EditApiKey();
    QCOMPARE(edit->text(), QStringLiteral("old key "));
    edit->setText(QStringLiteral("typed again"));
    window->EditApiKey();
    QCOMPARE(edit->text(), QStringLiteral("old key "));
}

// Only the empty memo turns the commands off: a lone line break or blanks count as text, so the
// rule is about any text at all, not about non-blank keywords.
void MainTest::memoLineCountDrivesStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("one character") << QStringLiteral("a") << true;
    QTest::newRow("only a line break") << QStringLiteral("\n") << true;
    QTest::newRow("only blanks") << QStringLiteral("   ") << true;
    QTest::newRow("two keywords and a break") << QStringLiteral("a\nb\n") << true;
}

void MainTest::memoLineCountDrivesStart()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    QCOMPARE(CommandsOf(*window), (Commands{false, false, false}));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(text);
    QCOMPARE(CommandsOf(*window), (Commands{enabled, false, enabled}));
    // Typing one character and deleting it again.
    memo->clear();
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_X);
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(CommandsOf(*window), (Commands{false, false, false}));
}

// Clear empties the memo and table, turns all commands off, and moves focus to the memo from the
// key button focused beforehand.
void MainTest::clearEmptiesEverything()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("one"));
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 3);
    Find<QPushButton>(*window, "setKeyButton")->setFocus();

    QTest::mouseClick(Find<QPushButton>(*window, "clearButton"), Qt::LeftButton);
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(window->Results().RowCount(), 0);
    QCOMPARE(CommandsOf(*window), (Commands{false, false, false}));
    QVERIFY(memo->hasFocus());
}

// The memo has one, blank, two, so 3 + 2 rows arrive one at a time, and the handler sees 1 to 5
// rows in turn. runStateHeld is combined with &&, so a single bad sample fails. During a run only
// Cancel and Exit stay on; the memo is read-only and disabled, and the key button, Open, Save and
// the export menu are off. The last row is rank 5, keyword two, with 77 as the result count from
// the canned response.
void MainTest::runFillsTableLive()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\n\ntwo"));

    // At every appended row the window is in its run state and shows the rows so far.
    QList<int> seen;
    bool runStateHeld = true;
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        seen.append(window->Results().RowCount());
        auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
        runStateHeld = runStateHeld && CommandsOf(*window) == Commands{false, true, false} &&
                       memo->isReadOnly() && !memo->isEnabled() &&
                       !Find<QPushButton>(*window, "setKeyButton")->isEnabled() &&
                       !window->findChild<QAction*>("openAction")->isEnabled() &&
                       !window->findChild<QAction*>("saveAction")->isEnabled() &&
                       !window->findChild<QMenu*>("exportMenu")->isEnabled() &&
                       window->findChild<QAction*>("exitAction")->isEnabled();
    });
    QTest::mouseClick(Find<QPushButton>(*window, "startButton"), Qt::LeftButton);

    QCOMPARE(seen, QList<int>({1, 2, 3, 4, 5}));
    QVERIFY(runStateHeld);
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));
    QVERIFY(!Find<QPlainTextEdit>(*window, "keywordsEdit")->isReadOnly());
    QVERIFY(window->findChild<QAction*>("openAction")->isEnabled());
    const ResultsModel& results = window->Results();
    QCOMPARE(results.Row(4).cells[ColumnRank], QStringLiteral("5"));
    QCOMPARE(results.Row(4).cells[ColumnKeyword], QStringLiteral("two"));
    QCOMPARE(results.Row(4).cells[ColumnResults], QStringLiteral("77"));
}

// one yields rows 1 to 3, so row 4 is two's first row, and Cancel is clicked there. two still
// finishes to 5 rows, three is never requested, and StopRequested stays true after the run.
void MainTest::cancelFinishesKeywordInProgress()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\ntwo\nthree"));
    // Cancel is clicked while the second keyword is in progress (after its first row).
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        if (window->Results().RowCount() == 4)
            QTest::mouseClick(Find<QPushButton>(*window, "cancelButton"), Qt::LeftButton);
    });
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 5);
    for (const TestHttpsServer::Request& request : m_server->Requests())
        QVERIFY(!request.target.contains("q=three"));
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));
    QVERIFY(window->StopRequested());
}

// The count at the second run's first appended row is 1, so the table was emptied before the run
// started appending. Ranks start again at 1.
void MainTest::secondStartEmptiesTableFirst()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("two"));
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 2);
    int rowsWhenFirstAppended = -1;
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        if (rowsWhenFirstAppended < 0)
            rowsWhenFirstAppended = window->Results().RowCount();
    });
    window->StartSearch();
    QCOMPARE(rowsWhenFirstAppended, 1);
    QCOMPARE(window->Results().RowCount(), 2);
    QCOMPARE(window->Results().Row(0).cells[ColumnRank], QStringLiteral("1"));
}

// two yields 2 rows, broken fails, and three is never reached, so 2 rows remain. One error box
// appears with the window's caption, and afterwards the idle states are back: Start and Clear on,
// the memo enabled, Save on.
void MainTest::runEndedByErrorRestoresStates()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")
        ->setPlainText(QStringLiteral("two\nbroken\nthree"));
    window->StartSearch();
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Error);
    QCOMPARE(records[0].caption, QStringLiteral("Korvelo"));
    QCOMPARE(records[0].text, QStringLiteral(R"(The search response has no "pageInfo" value.)"));
    QCOMPARE(window->Results().RowCount(), 2);
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));
    QVERIFY(Find<QPlainTextEdit>(*window, "keywordsEdit")->isEnabled());
    QVERIFY(window->findChild<QAction*>("saveAction")->isEnabled());
}

// Both the start and the close run from zero timers inside exec, and the close is queued at the
// first row, so it arrives while the run is still going. The 30-second timer quits the loop and
// sets timedOut if the run never ends. Keyword one still finishes with 3 rows, two is never
// requested, and the window is hidden once exec returns.
void MainTest::closeDuringRunEndsProgram()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\ntwo"));
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        if (window->Results().RowCount() == 1)
            QTimer::singleShot(0, window.get(), [&] { window->close(); });
    });
    QTimer::singleShot(0, window.get(), [&] { window->StartSearch(); });
    bool timedOut = false;
    QTimer::singleShot(30000, window.get(), [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QElapsedTimer clock;
    clock.start();
    // The event loop ends once the Start handler has finished: the program would exit here.
    QApplication::exec();
    QVERIFY(!timedOut);
    QVERIFY(clock.elapsed() >= 500);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->Results().RowCount(), 3);
    for (const TestHttpsServer::Request& request : m_server->Requests())
        QVERIFY(!request.target.contains("q=two"));
}

// Save, CSV export and HTML export run in turn with no box, and both exports are non-empty. An
// empty name from the seam stands for Cancel and leaves the cleared memo empty. Opening the saved
// project restores the memo and all five rows; row index 3 is b1, as rows run a1, a2, a3, b1, b2.
void MainTest::openSaveAndExport()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("one\ntwo"));
    window->StartSearch();

    const QString project = m_dir.filePath(QStringLiteral("research.kvo"));
    FileDialog::SetNextFileName(project);
    window->SaveProjectAs();
    FileDialog::SetNextFileName(m_dir.filePath(QStringLiteral("research.csv")));
    window->ExportResultsCsv();
    FileDialog::SetNextFileName(m_dir.filePath(QStringLiteral("research.html")));
    window->ExportResultsHtml();
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("research.csv"))).size() > 0);
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("research.html"))).size() > 0);

    window->ClearAll();
    FileDialog::SetNextFileName(QString()); // Cancel changes nothing
    window->OpenProject();
    QVERIFY(memo->toPlainText().isEmpty());

    FileDialog::SetNextFileName(project);
    window->OpenProject();
    QCOMPARE(memo->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(window->Results().RowCount(), 5);
    QCOMPARE(window->Results().Row(3).cells[ColumnTitle], QStringLiteral("Title of b1"));
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));
}

// A missing file gives one box with the path in native separators, and the memo and three rows
// stay. bad.kvo announces 3 keyword lines but holds 2. Opening it reports the bad index, puts the
// two lines read so far into the memo, and empties the table: a partial read replaces the work,
// while a file that cannot be opened keeps it.
void MainTest::openFailureKeepsWork()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("one"));
    window->StartSearch();

    const QString missing = m_dir.filePath(QStringLiteral("missing.kvo"));
    FileDialog::SetNextFileName(missing);
    window->OpenProject();
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QVERIFY2(records[0].text.startsWith(QStringLiteral("Cannot open file \"") +
                                        QDir::toNativeSeparators(missing) + "\". "),
             qPrintable(records[0].text));
    QCOMPARE(memo->toPlainText(), QStringLiteral("one"));
    QCOMPARE(window->Results().RowCount(), 3);

    // A file that opens but fails later keeps what was read before the failure.
    const QString bad = m_dir.filePath(QStringLiteral("bad.kvo"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("3\r\nalpha\r\nbeta\r\n");
    file.close();
    FileDialog::SetNextFileName(bad);
    window->OpenProject();
    QCOMPARE(MessageBox::TakeRecords().value(0).text,
             QStringLiteral("List index out of bounds (3)"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("alpha\nbeta"));
    QCOMPARE(window->Results().RowCount(), 0);
}

// Each case gives the pasted text, the q values sent in order, and the expected saved file.
// Queries are percent-encoded UTF-8, so a no-break space is sent as %C2%A0. In the first case the
// line of only blanks is saved as an empty line and sends no search. The 0 before the final line
// break matches an empty table, as in openKeepsTrailingEmptyLines.
void MainTest::memoTextReadRaw_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QList<QByteArray>>("queries");
    QTest::addColumn<QByteArray>("project");

    // A no-break space, as pasted from a web page, is part of the keyword: trimming removes
    // codes up to U+0020 only, so a line of it alone is not blank.
    QTest::newRow("no-break spaces")
        << QStringLiteral(u"rock\u00A0music\n\u00A0\n  \n")
        << QList<QByteArray>{"rock%C2%A0music", "%C2%A0"}
        << QByteArray("\xEF\xBB\xBF"
                      "3\r\nrock\xC2\xA0music\r\n\xC2\xA0\r\n\r\n0\r\n");
    // A line separator (Shift+Enter) shows as a line break, so it is one.
    QTest::newRow("line separator")
        << QStringLiteral(u"one\u2028two") << QList<QByteArray>{"one", "two"}
        << QByteArray("\xEF\xBB\xBF"
                      "2\r\none\r\ntwo\r\n0\r\n");
}

void MainTest::memoTextReadRaw()
{
    QFETCH(QString, pasted);
    QFETCH(QList<QByteArray>, queries);
    QFETCH(QByteArray, project);

    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    // Pasting through the clipboard sends the text through the memo's own input path rather than
    // setPlainText.
    QApplication::clipboard()->setText(pasted);
    memo->setFocus();
    memo->paste();
    QCOMPARE(CommandsOf(*window), (Commands{true, false, true}));

    const QString fileName = m_dir.filePath(QStringLiteral("pasted.kvo"));
    FileDialog::SetNextFileName(fileName);
    window->SaveProjectAs();
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), project);

    window->StartSearch();
    QList<QByteArray> sent;
    for (const TestHttpsServer::Request& request : m_server->Requests()) {
        if (request.target.startsWith("/youtube/v3/search?")) {
            // q is the text from "&q=" up to the next '&', still percent-encoded as sent.
            const QByteArray query = request.target.mid(request.target.indexOf("&q=") + 3);
            sent.append(query.left(query.indexOf('&')));
        }
    }
    QCOMPARE(sent, queries);
}

// The count equals the number of lines, and a final line break does not start a new one: "a\n\n"
// is the two lines a and empty, written as 2.
void MainTest::openKeepsTrailingEmptyLines_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QByteArray>("keywordPart"); // the file's count and keyword lines

    QTest::newRow("one empty line at the end") << "a\n\n" << QByteArray("2\r\na\r\n\r\n");
    QTest::newRow("two empty lines at the end") << "a\n\n\n" << QByteArray("3\r\na\r\n\r\n\r\n");
    QTest::newRow("only a line break") << "\n" << QByteArray("1\r\n\r\n");
    QTest::newRow("empty lines inside and at the end") << "a\n\nb\n\n"
                                                       << QByteArray("4\r\na\r\n\r\nb\r\n\r\n");
    QTest::newRow("no empty line at the end") << "a\n\nb\n" << QByteArray("3\r\na\r\n\r\nb\r\n");
}

void MainTest::openKeepsTrailingEmptyLines()
{
    QFETCH(QString, memo);
    QFETCH(QByteArray, keywordPart);

    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* memoEdit = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memoEdit->setPlainText(memo);
    const auto saved = [&](const QString& name) {
        const QString fileName = m_dir.filePath(name);
        FileDialog::SetNextFileName(fileName);
        window->SaveProjectAs();
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not written)");
    };
    // The file is made of fixed leading bytes, the keyword part, and 0 for an empty table.
    const QByteArray first = saved(QStringLiteral("first.kvo"));
    QCOMPARE(first, "\xEF\xBB\xBF" + keywordPart + "0\r\n");

    window->ClearAll();
    FileDialog::SetNextFileName(m_dir.filePath(QStringLiteral("first.kvo")));
    window->OpenProject();
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    // Opening the first file and saving again must produce the same bytes, so trailing empty lines
    // survive an open.
    QCOMPARE(saved(QStringLiteral("second.kvo")), first);
}

// The FileDialog seam was reset in init and given no name, so the real QFileDialog appears, and
// the zero timer finds it as the active modal widget. mode starts as Directory, so a dialog that
// never appears fails the comparison. A dialog in another mode is rejected, so the test fails
// without blocking on a warning box. Return in the name field accepts the missing name, and the
// open fails with the usual box.
void MainTest::openDialogTakesAnyName()
{
    auto window = NewWindow();
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("kept"));

    // The real dialog: a typed name that does not exist is accepted, and the open then fails
    // like any other.
    const QString missing = m_dir.filePath(QStringLiteral("typed-missing.kvo"));
    QFileDialog::FileMode mode = QFileDialog::Directory;
    bool accepted = false;
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        mode = dialog->fileMode();
        if (mode != QFileDialog::AnyFile) { // the must-exist check would open a warning box
            dialog->reject();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(missing);
        QTest::keyClick(name, Qt::Key_Return);
        accepted = dialog->result() == QDialog::Accepted;
    });
    window->OpenProject();
    QCOMPARE(mode, QFileDialog::AnyFile);
    QVERIFY(accepted);
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QVERIFY2(records[0].text.startsWith(QStringLiteral("Cannot open file \"") +
                                        QDir::toNativeSeparators(missing) + "\". "),
             qPrintable(records[0].text));
    QCOMPARE(memo->toPlainText(), QStringLiteral("kept"));
}

// /dev/null and a folder are both refused with Not a regular file, and the memo keeps its text; on
// Windows only the folder is tried.
void MainTest::openRefusesSpecialFiles()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("kept"));
    // A device reads as an empty project; it is refused at once instead.
#ifdef Q_OS_WIN
    const QStringList specials{m_dir.path()};
#else
    const QStringList specials{QStringLiteral("/dev/null"), m_dir.path()};
#endif
    for (const QString& special : specials) {
        FileDialog::SetNextFileName(special);
        window->OpenProject();
        const QList<MessageBox::Record> records = MessageBox::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].text, QStringLiteral("Cannot open file \"%1\". Not a regular file.")
                                      .arg(QDir::toNativeSeparators(special)));
        QCOMPARE(memo->toPlainText(), QStringLiteral("kept"));
    }
}

// Each of Save, CSV and HTML is tried against a named pipe and on a full disk: six rows.
void MainTest::failedSavesShowTheErrorBox_data()
{
    QTest::addColumn<QString>("command"); // Save, CSV or HTML
    QTest::addColumn<bool>("fullDisk");   // else the file is a named pipe
    for (const char* command : {"Save", "CSV", "HTML"}) {
        QTest::addRow("%s to a named pipe", command) << QString::fromLatin1(command) << false;
        QTest::addRow("%s on a full disk", command) << QString::fromLatin1(command) << true;
    }
}

// A named pipe at the target is refused as Not a regular file and stays a pipe. For the full disk,
// when disk->IsMounted() is true the folder is filled first and the reason is No space left on
// device. Otherwise a file-size limit of 0 applies only while the command runs, and the reason is
// File too large. A file holding "previous" is written first and must keep that content, so a
// failed save does not overwrite an existing file.
void MainTest::failedSavesShowTheErrorBox()
{
#ifndef Q_OS_UNIX
    QSKIP("named pipes and file-size limits of Unix");
#else
    QFETCH(QString, command);
    QFETCH(bool, fullDisk);
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one"));
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 3);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("out.") + command.toLower());
    const QByteArray before("previous");
    QString reason = QStringLiteral("Not a regular file");
    // Where no file system of its own can be made, a file-size limit of 0 refuses every byte.
    std::unique_ptr<FullDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<FullDisk>(dir.path());
        reason = disk->IsMounted() ? QStringLiteral("No space left on device")
                                   : QStringLiteral("File too large");
        QFile previous(fileName);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        QCOMPARE(previous.write(before), before.size());
        previous.close();
        if (disk->IsMounted())
            QVERIFY(disk->Fill());
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    }

    FileDialog::SetNextFileName(fileName);
    {
        // The limit's scope ends with this block, so it covers only the command and not the checks
        // that read files afterwards.
        std::unique_ptr<FileSizeLimit> limit;
        if (fullDisk && !disk->IsMounted())
            limit = std::make_unique<FileSizeLimit>(0);
        if (command == QLatin1String("Save"))
            window->SaveProjectAs();
        else if (command == QLatin1String("CSV"))
            window->ExportResultsCsv();
        else
            window->ExportResultsHtml();
    }
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Error);
    QCOMPARE(records[0].text, QStringLiteral("Cannot create file \"%1\". %2.")
                                  .arg(QDir::toNativeSeparators(fileName), reason));
    if (fullDisk) {
        QFile kept(fileName);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
    } else {
        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(fileName).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
#endif
}

// A line of 400 characters with wrapping off still shows no horizontal scroll bar, while the
// vertical one is visible. processEvents lets the layout update before the bars are checked.
void MainTest::memoHasNoHorizontalScrollBar()
{
    auto window = NewWindow();
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QString(400, QLatin1Char('w')) + QStringLiteral("\nshort"));
    QCoreApplication::processEvents();
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(memo->verticalScrollBar()->isVisible());
    QVERIFY(!memo->horizontalScrollBar()->isVisible());
}

// A default HistoryStore uses the temporary data folder from initTestCase. The blank memo line is
// kept as an empty keyword line. The loaded rows go into a separate ResultsModel, and every stored
// field of each of the five rows is compared with the window's rows.
void MainTest::runIsKeptInTheHistory()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\n\ntwo"));
    window->StartSearch();
    QCOMPARE(window->Results().RowCount(), 5);

    HistoryStore store;
    QVERIFY2(store.IsOpen(), qPrintable(store.Problem()));
    const RunSummary run = store.ListRuns().value(0);
    QCOMPARE(run.source, RunSource::Window);
    QCOMPARE(run.keywordLines, QStringList({"one", "", "two"}));
    QCOMPARE(run.state, RunState::Completed);
    QCOMPARE(run.rowCount, 5);
    QStringList lines;
    ResultsModel kept;
    {
        const std::optional<LoadedRun> loaded = store.LoadRun(run.id);
        QVERIFY(loaded);
        lines = loaded->keywordLines;
        kept.AddResultRows(loaded->rows);
    }
    for (int r = 0; r < 5; ++r) {
        for (int i = 0; i < StoredFieldCount; ++i)
            QCOMPARE(StoredFieldValue(*kept.Row(r).record, i),
                     StoredFieldValue(*window->Results().Row(r).record, i));
    }
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

// History/Enabled is set to false only for one run; the whole History group is removed right
// after, so later tests record runs again. The number of runs must not change.
void MainTest::historyOffBySetting()
{
    const auto runsNow = [] { return HistoryStore().ListRuns().size(); };
    const qsizetype before = runsNow();
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    settings.setValue(QStringLiteral("History/Enabled"), false);
    settings.sync();
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("two"));
    window->StartSearch();
    settings.remove(QStringLiteral("History"));
    settings.sync();
    QCOMPARE(window->Results().RowCount(), 2);
    QCOMPARE(runsNow(), before);
}

// XDG_DATA_HOME is pointed at a regular file before the window is made, so no history folder can
// be created under it. The first run ends with a single plain message naming the path; the second
// run in the same window shows none. Both runs still return their rows, 5 for one and two, and the
// old variable is restored afterwards.
void MainTest::historyProblemWarnsOnceAfterTheRun()
{
#ifdef Q_OS_WIN
    QSKIP("breaks the history through XDG_DATA_HOME, which Windows does not read");
#endif
    // The data folder's path runs through a file: no history can be made there.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\ntwo"));
    window->StartSearch();
    const QList<MessageBox::Record> first = MessageBox::TakeRecords();
    window->StartSearch();
    const QList<MessageBox::Record> second = MessageBox::TakeRecords();
    qputenv("XDG_DATA_HOME", dataHome);

    QCOMPARE(window->Results().RowCount(), 5);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].kind, MessageBox::Kind::Plain);
    QVERIFY2(first[0].text.startsWith(QStringLiteral("The research history is off: the folder \"") +
                                      blocker),
             qPrintable(first[0].text));
    QVERIFY(second.isEmpty());
}

QTEST_MAIN(MainTest)
#include "tst_Main.moc"
