// The window as a desktop program: files given at start and dropped, recent files, the title,
// the dialogs' folders, keys and mnemonics, the run's progress, the key guidance, the settings
// dialog, help and about, windows that fit the screen and the summary's frozen keyword column.
#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "WindowTestSupport.h"
#include "core/history/HistorySettings.h"
#include "core/platform/SecretStore.h"
#include "core/quota/QuotaTexts.h"
#include "core/table/ResultsModel.h"
#include "core/tracking/TrackingSettings.h"
#include "gui/MainWindow.h"
#include "gui/desktop/AboutDialog.h"
#include "gui/desktop/HelpWindow.h"
#include "gui/desktop/KeywordListFile.h"
#include "gui/desktop/RecentFiles.h"
#include "gui/desktop/SettingsDialog.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/ShellOpen.h"
#include "gui/summary/SummaryWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using Response = TestHttpsServer::Response;

// A QtTest case: the private slots run in declared order, with initTestCase once before them all
// and init and cleanup around each one. The server and the temporary folder are shared by every
// test, so a file written by one test is still there for the later ones. That is why "gone.kvo"
// must never be written.
class DesktopTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once: points the history at its own folder and loads every canned server answer that
    // the searches below use.
    void initTestCase();
    // Runs before each test so that each one starts with no key, no recent files, default settings
    // and fresh seams.
    void init();
    // Runs after each test so that a seam a test left set does not carry into the next one.
    void cleanup();

    // Each row gives a file to write, the keyword text, the title and the error text that opening
    // it must produce.
    void fileArgument_data();
    void fileArgument();
    void titleFollowsTheFile();
    void recentFiles();
    void recentFileGoneIsDropped();
    void recentFilesKept();
    void dialogsStartInTheLastFolder();
    void droppedFiles();
    // Each row gives one line and the first field expected from it.
    void firstCsvField_data();
    void firstCsvField();
    void shortcutsAndMnemonics();
    void secondaryWindowsCloseAndRemember();
    void runProgressInStatusBar();
    void keyGuidanceAndEditor();
    void settingsDialogWritesWhatTheProgramReads();
    void settingsDialogCancelWritesNothing();
    void helpOpensReadmeSections();
    void aboutNamesVersionAndLibraries();
    void windowsFitTheScreen();
    void summaryKeepsKeywordInView();

private:
    // Writes the bytes under the shared temporary folder, creating any subfolders in the name, and
    // returns the full path.
    QString WriteFile(const QString& name, const QByteArray& bytes);
    // A minimal project whose keywords open as "rock" and "jazz", as the first row of
    // fileArgument_data shows.
    QString Project(const QString& name) { return WriteFile(name, "2\r\nrock\r\njazz\r\n0\r\n"); }
    // Each call gives a new shown window tied to the shared server. Destroying it and calling
    // again acts as a new program start over the same settings.
    std::unique_ptr<MainWindow> NewWindow() { return ShowWindowFor(*m_server); }

    // Created in initTestCase and kept for the whole run. Its responses are set only once there.
    std::unique_ptr<TestHttpsServer> m_server;
    // Removed with the test object, so its files last across all tests.
    QTemporaryDir m_dir;
};

void DesktopTest::initTestCase()
{
    // A history of its own, so that other tests' searches bring no quota question.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    m_server = std::make_unique<TestHttpsServer>();
    // Query "one" yields three video ids and "two" yields two. runProgressInStatusBar counts rows
    // from these: 3 after the first keyword and 3 + 2 = 5 at the end.
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=one&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"a1", "a2", "a3"}, "77")));
    m_server->SetResponse("/youtube/v3/search?key=K&part=snippet&q=two&maxResults=20&type=video",
                          Response::Json(SearchBodyFor({"b1", "b2"}, "77")));
    // Each id gets a details answer. Without one, the details request for that id would find no
    // canned response.
    for (const QByteArray id : {"a1", "a2", "a3", "b1", "b2"})
        m_server->SetResponse(
            "/youtube/v3/videos?id=" + id + "&key=K&part=snippet,contentDetails,statistics,status",
            Response::Json(DetailsBody(VideoJson(id, {}, R"("statistics":{"viewCount":"10"})"))));
}

void DesktopTest::init()
{
    // Without this, a key saved by keyGuidanceAndEditor would hide the key guidance in later
    // tests.
    ClearApiKey();
    // fileArgument expects zero or one recent file, so the list must start empty.
    RecentFiles::Clear();
    // Removes the stored folders, window sizes, history, quota and tracking groups. The settings
    // tests expect the defaults of 30, 100 and 10000, and an absent key proves that nothing was
    // written.
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    for (const char* group : {"Folders", "Windows", "History", "Quota", "Tracking"})
        settings.remove(QString::fromLatin1(group));
    MessageBox::ResetSeam();
    FileDialog::ResetSeam();
    ShellOpen::ResetSeam();
    // With record-only set, opening links and files in the shell is recorded rather than carried
    // out.
    ShellOpen::SetRecordOnly(true);
    // The tests never click a box themselves, so every box gets an automatic answer, and its text
    // is kept for TakeRecords.
    MessageBox::SetAutoAnswer(true);
}

void DesktopTest::cleanup()
{
    // Same order as init, so no seam state outlives the test.
    MessageBox::ResetSeam();
    FileDialog::ResetSeam();
    ShellOpen::ResetSeam();
}

QString DesktopTest::WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    // Names such as "no/such/folder" are not written here, but any subfolder in a name is created
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too. qFatal stops the whole run, as every later check
    // would rest on this file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void DesktopTest::fileArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error"); // the start of the error box's text, empty for none

    // A project: its keywords fill the box and its name goes into the title.
    QTest::newRow("project") << "given.kvo" << QByteArray("2\r\nrock\r\njazz\r\n0\r\n")
                             << "rock\njazz"
                             << "given.kvo - Korvelo" << QString();
    // The extension is matched without regard to case, so this still opens as a project.
    QTest::newRow("project, upper-case extension")
        << "GIVEN.KVO" << QByteArray("1\r\nrock\r\n0\r\n") << "rock"
        << "GIVEN.KVO - Korvelo" << QString();
    // A keyword list fills the box but is not a project, so the title stays bare.
    QTest::newRow("keyword list") << "list.txt" << QByteArray("latte art\r\nflat white\r\n")
                                  << "latte art\nflat white"
                                  << "Korvelo" << QString();
    // Only the first field of each line is taken. The quoted field keeps its comma, and a
    // semicolon ends a field as well.
    QTest::newRow("keyword list, CSV")
        << "list.csv" << QByteArray("\"latte, art\",12\r\nflat white;3\r\n")
        << "latte, art\nflat white"
        << "Korvelo" << QString();
    // The first line is not a number, so the open fails with the error box shown here and the box
    // stays empty.
    QTest::newRow("project that is not one") << "broken.kvo" << QByteArray("x\r\n") << ""
                                             << "Korvelo"
                                             << "'x' is not a valid integer value";
    // An empty name means the path is never written, so opening it fails.
    QTest::newRow("missing file") << "" << QByteArray() << ""
                                  << "Korvelo"
                                  << "Cannot open file";
}

void DesktopTest::fileArgument()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, memo);
    QFETCH(QString, title);
    QFETCH(QString, error);
    const QString path =
        name.isEmpty() ? m_dir.filePath(QStringLiteral("gone.kvo")) : WriteFile(name, bytes);
    auto window = NewWindow();
    window->OpenFile(path);
    QCOMPARE(Find<QPlainTextEdit>(*window, "keywordsEdit")->toPlainText(), memo);
    QCOMPARE(window->windowTitle(), title);
    // TakeRecords empties the record, so the next checks see only the boxes shown after this.
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    if (error.isEmpty()) {
        QCOMPARE(records.size(), 0);
    } else {
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].kind, MessageBox::Kind::Error);
        QVERIFY2(records[0].text.startsWith(error), qPrintable(records[0].text));
    }
    // Only a project that opened is a recent file.
    QCOMPARE(RecentFiles::Load().size(), title == QLatin1String("Korvelo") ? 0 : 1);
}

void DesktopTest::titleFollowsTheFile()
{
    auto window = NewWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvelo"));
    window->OpenProjectFile(Project(QStringLiteral("first.kvo")));
    QCOMPARE(window->windowTitle(), QStringLiteral("first.kvo - Korvelo"));
    // Saved under another name: the title names that one.
    FileDialog::SetNextFileName(m_dir.filePath(QStringLiteral("second.kvo")));
    window->SaveProjectAs();
    QCOMPARE(window->windowTitle(), QStringLiteral("second.kvo - Korvelo"));
    QCOMPARE(RecentFiles::Load().first(), m_dir.filePath(QStringLiteral("second.kvo")));
    // A save that fails keeps the title.
    FileDialog::SetNextFileName(m_dir.filePath(QStringLiteral("no/such/folder/third.kvo")));
    window->SaveProjectAs();
    QCOMPARE(MessageBox::TakeRecords().size(), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("second.kvo - Korvelo"));
    // An open that fails leaves the work and its title.
    window->OpenProjectFile(m_dir.filePath(QStringLiteral("gone.kvo")));
    QCOMPARE(MessageBox::TakeRecords().size(), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("second.kvo - Korvelo"));
    // Clearing the work also clears the project name from the title.
    window->ClearAll();
    QCOMPARE(window->windowTitle(), QStringLiteral("Korvelo"));
}

void DesktopTest::recentFiles()
{
    auto window = NewWindow();
    QStringList opened;
    // prepend keeps "opened" newest first: p9, p8 … p1.
    for (int i = 1; i <= 9; ++i) {
        opened.prepend(Project(QStringLiteral("p%1.kvo").arg(i)));
        window->OpenProjectFile(opened.first());
    }
    // Eight, newest first.
    QCOMPARE(RecentFiles::Load(), opened.mid(0, 8));
    // Opened again: first, and only once.
    window->OpenProjectFile(opened[5]);
    QStringList expected = opened.mid(0, 8);
    expected.move(5, 0);
    QCOMPARE(RecentFiles::Load(), expected);

    auto* menu = Find<QMenu>(*window, "recentMenu");
    // The menu is filled when it is about to show, so emitting the signal builds its entries.
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    // Ten entries: eight files, a separator and "&Clear List". Each file has the shortcut letters
    // &1 to &8.
    QCOMPARE(texts.size(), 10);
    QCOMPARE(texts[0], QStringLiteral("&1 ") + QDir::toNativeSeparators(expected[0]));
    QCOMPARE(texts[7].left(3), QStringLiteral("&8 "));
    QCOMPARE(texts.mid(8), QStringList({"-", "&Clear List"}));
    // An entry opens its file.
    menu->actions()[2]->trigger();
    QCOMPARE(window->ProjectFileName(), expected[2]);

    // An ampersand in a name is shown, not taken as the entry's letter.
    window->OpenProjectFile(Project(QStringLiteral("r&d.kvo")));
    Q_EMIT menu->aboutToShow();
    // The ampersand is doubled in the action text, so Qt shows it as a character rather than a
    // mnemonic.
    QVERIFY2(menu->actions()[0]->text().endsWith(QStringLiteral("r&&d.kvo")),
             qPrintable(menu->actions()[0]->text()));

    window->ClearRecentFiles();
    QVERIFY(RecentFiles::Load().isEmpty());
    Q_EMIT menu->aboutToShow();
    // With no files there are three actions. The first is disabled and the clear action is
    // disabled too.
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(!menu->actions()[0]->isEnabled());
    QVERIFY(!Find<QAction>(*window, "clearRecentAction")->isEnabled());
}

void DesktopTest::recentFileGoneIsDropped()
{
    auto window = NewWindow();
    const QString kept = Project(QStringLiteral("kept.kvo"));
    const QString gone = Project(QStringLiteral("gone-later.kvo"));
    window->OpenProjectFile(kept);
    window->OpenProjectFile(gone);
    // The file is removed after it entered the list, so only the recent entry still names it.
    QVERIFY(QFile::remove(gone));
    // The open fails with one box that names the file. The dead entry is removed while "kept"
    // stays.
    window->OpenRecentFile(gone);
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QVERIFY2(records[0].text.startsWith(QStringLiteral("Cannot open file")) &&
                 records[0].text.contains(QStringLiteral("gone-later.kvo")),
             qPrintable(records[0].text));
    QCOMPARE(RecentFiles::Load(), QStringList{kept});
    // The work that was open stays, with its title.
    QCOMPARE(window->windowTitle(), QStringLiteral("gone-later.kvo - Korvelo"));
}

void DesktopTest::recentFilesKept()
{
    // A hand-edited list: repeats, blanks and more than eight.
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    // Load drops the blank, keeps only the first "/a.kvo" and caps the list at eight. That gives
    // /a.kvo, /b.kvo and /c to /h, with /i cut. None of these paths exist, so Load does not check
    // existence.
    settings.setValue(
        QStringLiteral("RecentFiles/Projects"),
        QStringList({"/a.kvo", "", "/b.kvo", "/a.kvo", "/c", "/d", "/e", "/f", "/g", "/h", "/i"}));
    // Written to disk so the QSettings object used by RecentFiles reads the new value.
    settings.sync();
    QCOMPARE(RecentFiles::Load(),
             QStringList({"/a.kvo", "/b.kvo", "/c", "/d", "/e", "/f", "/g", "/h"}));
    // Removing one of the eight entries leaves seven.
    RecentFiles::Remove(QStringLiteral("/c"));
    QCOMPARE(RecentFiles::Load().size(), 7);
}

void DesktopTest::dialogsStartInTheLastFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents is the fallback when it exists, the home folder otherwise.
    const QString fallback = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // Folders are kept per file extension. Before any use, every kind starts at the fallback.
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("kvo")), fallback);
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("csv")), fallback);

    auto window = NewWindow();
    const QString projects = m_dir.filePath(QStringLiteral("projects"));
    const QString exports = m_dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(projects);
    QDir().mkpath(exports);
    // A successful save remembers its folder under "kvo" and the export remembers its own under
    // "csv".
    FileDialog::SetNextFileName(projects + QStringLiteral("/saved.kvo"));
    window->SaveProjectAs();
    FileDialog::SetNextFileName(exports + QStringLiteral("/table.csv"));
    window->ExportResultsCsv();
    // Each kind its own folder; a kind not used yet still starts in Documents.
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("kvo")), projects);
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("csv")), exports);
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("html")), fallback);
    // A folder that is gone is not offered.
    QVERIFY(QDir(exports).removeRecursively());
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("csv")), fallback);
    // Cancel remembers nothing.
    FileDialog::SetNextFileName(QString());
    window->OpenProject();
    QCOMPARE(FileDialog::StartFolder(QStringLiteral("kvo")), projects);
}

namespace {

// Drops the files on the widget at its centre, as a file manager does.
bool DropFiles(QWidget* target, const QStringList& files)
{
    // A file manager's drag carries file URLs, which is all the drop targets look at.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    data.setUrls(urls);
    const QPoint centre = target->rect().center();
    // Qt sends a drop only to a widget that accepted the drag enter, so a refusal there ends the
    // drop.
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    // Qt 6's QDropEvent takes a QPointF position.
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

void DesktopTest::droppedFiles()
{
    auto window = NewWindow();
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("espresso"));
    const QString list = WriteFile(QStringLiteral("drop.txt"), "latte art\ncortado\n");
    // On the keyword box a list appends its lines, not its name.
    QVERIFY(DropFiles(memo->viewport(), {list}));
    // The list's lines are added on a new line after the existing text.
    QCOMPARE(memo->toPlainText(), QStringLiteral("espresso\nlatte art\ncortado"));
    // Anything else is refused there.
    QVERIFY(!DropFiles(memo->viewport(), {WriteFile(QStringLiteral("picture.png"), "x")}));
    QCOMPARE(memo->toPlainText(), QStringLiteral("espresso\nlatte art\ncortado"));
    // A project dropped on the window (the table passes drops up to it) opens.
    const QString project = Project(QStringLiteral("dropped.kvo"));
    // Dropping a project replaces the keywords with the project's keywords and sets its title.
    QVERIFY(DropFiles(window.get(), {project}));
    QCOMPARE(memo->toPlainText(), QStringLiteral("rock\njazz"));
    QCOMPARE(window->windowTitle(), QStringLiteral("dropped.kvo - Korvelo"));
    // A list dropped outside the keyword box is refused.
    QVERIFY(!DropFiles(window.get(), {list}));
    // Refused drops show no error box.
    QCOMPARE(MessageBox::TakeRecords().size(), 0);
}

void DesktopTest::firstCsvField_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    // Comma, semicolon and tab each end an unquoted field.
    QTest::newRow("plain") << "latte art"
                           << "latte art";
    QTest::newRow("comma") << "latte art,12"
                           << "latte art";
    QTest::newRow("semicolon") << "latte art;12"
                               << "latte art";
    QTest::newRow("tab") << "latte art\t12"
                         << "latte art";
    QTest::newRow("quoted with comma") << "\"latte, art\",12"
                                       << "latte, art";
    // Inside quotes, a doubled quote stands for one quote character.
    QTest::newRow("doubled quote") << "\"the \"\"best\"\" latte\""
                                   << "the \"best\" latte";
    // An unclosed quote takes the rest of the line without the quote.
    QTest::newRow("quote never closed") << "\"latte art"
                                        << "latte art";
    QTest::newRow("empty") << ""
                           << "";
}

void DesktopTest::firstCsvField()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QCOMPARE(FirstCsvField(line), field);
}

void DesktopTest::shortcutsAndMnemonics()
{
    auto window = NewWindow();
    // The File and Search actions carry their standard shortcuts, and F1 opens help.
    const QList<std::pair<const char*, QKeySequence>> shortcuts = {
        {"openAction", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"saveAction", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"exitAction", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"historyAction", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"helpAction", QKeySequence(Qt::Key_F1)}};
    for (const auto& [name, keys] : shortcuts)
        QCOMPARE(Find<QAction>(*window, name)->shortcut(), keys);

    // Every menu, item and button has its letter, and no two on one level share it.
    QStringList menuTitles;
    QSet<QChar> letters;
    // Each menu title's letter, the character after its first ampersand and compared lowercased,
    // must be unique. The same set is later shared with the buttons.
    for (QAction* menu : window->menuBar()->actions()) {
        menuTitles.append(menu->text());
        const qsizetype amp = menu->text().indexOf(QLatin1Char('&'));
        QVERIFY2(amp >= 0, qPrintable(menu->text()));
        QVERIFY2(!letters.contains(menu->text()[amp + 1].toLower()), qPrintable(menu->text()));
        letters.insert(menu->text()[amp + 1].toLower());
        // A std::function lets the lambda call itself for submenus. Items there only need an
        // ampersand; letters are not compared among them.
        std::function<void(QMenu*)> check = [&](QMenu* items) {
            for (QAction* item : items->actions()) {
                // Separators and disabled items are skipped, as they can never be chosen by
                // letter.
                if (item->isSeparator() || !item->isEnabled())
                    continue;
                QVERIFY2(item->text().contains(QLatin1Char('&')), qPrintable(item->text()));
                if (item->menu())
                    check(item->menu());
            }
        };
        check(menu->menu());
    }
    QCOMPARE(menuTitles, QStringList({"&File", "&Search", "&View", "&Help"}));
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        QVERIFY2(button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
        const QChar letter = button->text()[button->text().indexOf(QLatin1Char('&')) + 1].toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(button->text()));
        letters.insert(letter);
    }

    // Ctrl+O reaches File > Open (its dialog cancelled), also with the focus in the keyword box.
    FileDialog::SetNextFileName(Project(QStringLiteral("keys.kvo")));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setFocus();
    // The key goes to the window while the keyword box has focus, so the box must not swallow
    // Ctrl+O.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(window->windowTitle(), QStringLiteral("keys.kvo - Korvelo"));
    // Alt+F opens the File menu rather than typing "f" into the keywords.
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    QTest::keyClick(memo, Qt::Key_F, Qt::AltModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("rock\njazz"));
    // The menu pops up through the event loop, so the check waits for it.
    QTRY_VERIFY(Find<QMenu>(*window, "fileMenu")->isVisible());
    // Closed so the open menu does not keep key events from later tests.
    Find<QMenu>(*window, "fileMenu")->close();
}

void DesktopTest::secondaryWindowsCloseAndRemember()
{
    auto window = NewWindow();
    window->ShowSummary();
    SummaryWindow* summary = window->Summary();
    QVERIFY(QTest::qWaitForWindowExposed(summary));
    summary->resize(600, 400);
    summary->move(40, 30);
    // The keys below are sent only after the summary is the active window.
    QApplication::setActiveWindow(summary);
    QVERIFY(QTest::qWaitForWindowActive(summary));
    // Escape hides the summary rather than destroying it, so Summary() stays valid and keeps its
    // size.
    QTest::keyClick(summary, Qt::Key_Escape);
    QVERIFY(!summary->isVisible());
    window->ShowSummary();
    QCOMPARE(summary->size(), QSize(600, 400));
    QApplication::setActiveWindow(summary);
    QVERIFY(QTest::qWaitForWindowActive(summary));
    // Ctrl+W hides it as well.
    QTest::keyClick(summary, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!summary->isVisible());

    // The help window remembers itself across program starts.
    window->ShowHelp();
    HelpWindow* help = window->Help();
    help->resize(500, 350);
    help->close();
    // The window is destroyed and a new one made, as a second start. Only the stored settings
    // carry the help window's size across.
    window.reset();
    window = NewWindow();
    window->ShowHelp();
    QCOMPARE(window->Help()->size(), QSize(500, 350));
}

void DesktopTest::runProgressInStatusBar()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    auto* progress = Find<QLabel>(*window, "progressLabel");
    // The blank line is skipped, so the run counts two keywords.
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\n\ntwo\n"));
    // What the status bar says whenever the run lets events through.
    QStringList seen;
    // A zero-interval timer fires whenever the run processes events, so it samples the label
    // during StartSearch. StartSearch returns only after the run.
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] {
        // Only changes are kept, so each text appears once, in order.
        if (!progress->text().isEmpty() && (seen.isEmpty() || seen.last() != progress->text()))
            seen.append(progress->text());
    });
    watch.start();
    window->StartSearch();
    watch.stop();
    // Rows count across keywords: the first keyword reaches 1 row and then 3, and the second
    // brings the total to 3 + 2 = 5.
    QVERIFY2(seen.contains(QStringLiteral("Keyword 1 of 2: one, 1 row")),
             qPrintable(seen.join('|')));
    QVERIFY2(seen.contains(QStringLiteral("Keyword 1 of 2: one, 3 rows")),
             qPrintable(seen.join('|')));
    QVERIFY2(seen.contains(QStringLiteral("Keyword 2 of 2: two, 5 rows")),
             qPrintable(seen.join('|')));
    QCOMPARE(progress->text(), QStringLiteral("Finished: 2 keywords, 5 rows."));
    QVERIFY(progress->isVisible());
    // The quota figures stay beside it.
    QVERIFY(!Find<QLabel>(*window, "quotaLabel")->text().isEmpty());

    // Cancelled during the first keyword: stopped after it.
    connect(&watch, &QTimer::timeout, window.get(), [&] {
        if (progress->text() == QLatin1String("Keyword 1 of 2: one, 1 row"))
            window->CancelSearch();
    });
    watch.start();
    window->StartSearch();
    watch.stop();
    QCOMPARE(progress->text(), QStringLiteral("Stopped after 1 of 2 keywords, 3 rows."));
    // Clearing the work empties the progress text.
    window->ClearAll();
    QVERIFY(progress->text().isEmpty());
}

void DesktopTest::keyGuidanceAndEditor()
{
    auto window = NewWindow();
    auto* guide = Find<QLabel>(*window, "keyGuide");
    QVERIFY(guide->isVisible());
    QVERIFY(guide->text().contains(QStringLiteral("Set your YouTube Data API key to start")));
    QVERIFY(guide->text().contains(QStringLiteral(">How to get a key</a>")));
    // The link opens the README's section in the help window.
    Q_EMIT guide->linkActivated(QStringLiteral("help:key"));
    QVERIFY(window->Help() && window->Help()->isVisible());
    QCOMPARE(window->Help()->CurrentSection(), QStringLiteral("Getting an API key"));
    window->Help()->close();

    window->EditApiKey();
    auto* edit = Find<QLineEdit>(*window, "keyEdit");
    auto* label = Find<QLabel>(*window, "keyLabel");
    QVERIFY(label->isVisible());
    // With the edit as its buddy, the label's mnemonic moves focus to the field.
    QCOMPARE(label->buddy(), edit);
    QVERIFY(edit->hasFocus());
    // Whole captions: every button at least as wide as its caption needs.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    // Cancel lies to the right of Save.
    QVERIFY(Find<QPushButton>(*window, "cancelKeyButton")->geometry().left() >=
            Find<QPushButton>(*window, "saveKeyButton")->geometry().right());
    // The saved key persists: the next window shows no guidance. init's ClearApiKey removes it
    // before the next test.
    edit->setText(QStringLiteral("K"));
    window->SaveEditedKey();
    QVERIFY(!guide->isVisible());
    QVERIFY(!label->isVisible());
    // The next start has a key: no guidance.
    window.reset();
    window = NewWindow();
    QVERIFY(!Find<QLabel>(*window, "keyGuide")->isVisible());
}

void DesktopTest::settingsDialogWritesWhatTheProgramReads()
{
    // Saved before the dialog is built, so the dialog must show it.
    SaveYourChannels({QStringLiteral("UCkept")});
    SettingsDialog dialog;
    // Opens with what the program uses now.
    QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("historyEnabled"))->isChecked());
    // The defaults, as init removed every stored value.
    QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("retentionDays"))->value(), 30);
    QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("searchesPerDay"))->value(), 100);
    QCOMPARE(dialog.findChild<QSpinBox*>(QStringLiteral("unitsPerDay"))->value(), 10000);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("channels"))->text(),
             QStringLiteral("UCkept"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("retentionNote"))->text(),
             SettingsDialog::RetentionNote());

    dialog.findChild<QCheckBox*>(QStringLiteral("historyEnabled"))->setChecked(false);
    dialog.findChild<QSpinBox*>(QStringLiteral("retentionDays"))->setValue(0);
    dialog.findChild<QSpinBox*>(QStringLiteral("searchesPerDay"))->setValue(250);
    dialog.findChild<QSpinBox*>(QStringLiteral("unitsPerDay"))->setValue(50000);
    // Spaces are trimmed and empty parts dropped, giving exactly UCone and UCtwo.
    dialog.findChild<QLineEdit*>(QStringLiteral("channels"))
        ->setText(QStringLiteral(" UCone , UCtwo,,"));
    // accept writes every field. The loads below read them back through the program's own readers.
    dialog.accept();

    const HistorySettings history = LoadHistorySettings();
    QCOMPARE(history.windowEnabled, false);
    QCOMPARE(history.retentionDays, 0);
    const QuotaLimits limits = ReadQuotaLimits();
    QCOMPARE(limits.searches, qint64(250));
    QCOMPARE(limits.units, qint64(50000));
    QCOMPARE(LoadYourChannels(), QStringList({"UCone", "UCtwo"}));

    // The window's status bar counts against the new limits once the dialog is closed.
    auto window = NewWindow();
    QVERIFY2(Find<QLabel>(*window, "quotaLabel")->text().contains(QStringLiteral("of 250")),
             qPrintable(Find<QLabel>(*window, "quotaLabel")->text()));
    // Back to the defaults: exactly the old program.
    SettingsDialog again;
    // Zero days is shown as "Never" rather than as a number.
    QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("retentionDays"))->text(),
             QStringLiteral("Never"));
    again.findChild<QCheckBox*>(QStringLiteral("historyEnabled"))->setChecked(true);
    again.findChild<QSpinBox*>(QStringLiteral("retentionDays"))->setValue(30);
    again.findChild<QSpinBox*>(QStringLiteral("searchesPerDay"))->setValue(100);
    again.findChild<QSpinBox*>(QStringLiteral("unitsPerDay"))->setValue(10000);
    again.findChild<QLineEdit*>(QStringLiteral("channels"))->clear();
    // With the defaults written back, the program reads the same values as with nothing stored.
    again.accept();
    QCOMPARE(LoadHistorySettings().retentionDays, 30);
    QVERIFY(LoadHistorySettings().windowEnabled);
    QVERIFY(LoadYourChannels().isEmpty());
}

void DesktopTest::settingsDialogCancelWritesNothing()
{
    SettingsDialog dialog;
    dialog.findChild<QSpinBox*>(QStringLiteral("searchesPerDay"))->setValue(7);
    // reject must store nothing. init removed these groups, so a present key could only come from
    // the dialog.
    dialog.reject();
    QCOMPARE(ReadQuotaLimits().searches, qint64(100));
    const QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    QVERIFY(!settings.contains(QStringLiteral("Quota/SearchesPerDay")));
    QVERIFY(!settings.contains(QStringLiteral("History/Enabled")));
}

void DesktopTest::helpOpensReadmeSections()
{
    auto window = NewWindow();
    // F1 both opens the help window and picks the section about the window.
    QTest::keyClick(window.get(), Qt::Key_F1);
    HelpWindow* help = window->Help();
    QVERIFY(help && help->isVisible());
    const QStringList sections = help->Sections();
    for (const char* title : {"Getting an API key", "Install", "Using the window",
                              "Keyword summary", "History", "Quota", "Windows"})
        QVERIFY2(sections.contains(QString::fromLatin1(title)), title);
    // Install comes before the build, the key near the top.
    QVERIFY(sections.indexOf(QStringLiteral("Install")) <
            sections.indexOf(QStringLiteral("Building by hand")));
    // The key section comes first, where a new user sees it.
    QCOMPARE(sections.first(), QStringLiteral("Getting an API key"));
    // F1 opens the section about the window.
    QCOMPARE(help->CurrentSection(), QStringLiteral("Using the window"));
    help->ShowSection(QStringLiteral("Quota"));
    QCOMPARE(help->CurrentSection(), QStringLiteral("Quota"));
    // No pictures: they are not in the program.
    QVERIFY(!HelpWindow::HelpMarkdown().contains(QStringLiteral("](docs/")));
    QVERIFY(HelpWindow::HelpMarkdown().contains(QStringLiteral("## Getting an API key")));
}

void DesktopTest::aboutNamesVersionAndLibraries()
{
    const QString text = AboutDialog::AboutText();
    QVERIFY2(text.startsWith(QStringLiteral("Korvelo 1.")), qPrintable(text));
    for (const char* part :
         {"Qt ", "GNU LGPL version 3", "download.qt.io", "libcurl ", "OpenSSL",
          "Apache License 2.0", "SQLite 3.", "nlohmann_json 3.", "CLI11", "Built "})
        QVERIFY2(text.contains(QString::fromLatin1(part)), part);
    auto window = NewWindow();
    // ShowAbout runs a modal dialog and returns only when it closes. This zero timer fires inside
    // that dialog's event loop, checks the dialog and accepts it. A failed check returns only from
    // the lambda.
    QTimer::singleShot(0, window.get(), [] {
        auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("About Korvelo"));
        about->accept();
    });
    window->ShowAbout();
}

void DesktopTest::windowsFitTheScreen()
{
    auto window = NewWindow();
    // The available area excludes task bars and docks.
    const QRect area = window->screen()->availableGeometry();
    QVERIFY2(
        window->frameGeometry().height() <= area.height(),
        qPrintable(
            QStringLiteral("%1 in %2").arg(window->frameGeometry().height()).arg(area.height())));
    // The central widget's width is checked exactly.
    QCOMPARE(window->centralWidget()->width(), 996);
    window->ShowSummary();
    QVERIFY(QTest::qWaitForWindowExposed(window->Summary()));
    // The whole frame, title bar included, lies within the available area.
    QVERIFY(area.contains(window->Summary()->frameGeometry()));
    // The summary's buttons are in view.
    auto* exportHtml = Find<QPushButton>(*window->Summary(), "exportSummaryHtml");
    QVERIFY(exportHtml->isVisible());
    // The button's bottom-right corner, mapped into the summary, must lie inside it, or the button
    // is cut off.
    QVERIFY(window->Summary()->rect().contains(
        exportHtml->mapTo(window->Summary(), exportHtml->rect().bottomRight())));
    SettingsDialog settings(window.get());
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    QVERIFY(area.contains(settings.frameGeometry()));
    // Every dialog button is likewise fully inside the dialog.
    for (QPushButton* button : settings.findChildren<QPushButton*>())
        QVERIFY(settings.rect().contains(button->mapTo(&settings, button->rect().bottomRight())));
}

void DesktopTest::summaryKeepsKeywordInView()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\ntwo"));
    window->StartSearch();
    window->ShowSummary();
    SummaryWindow* summary = window->Summary();
    // 560 pixels is narrow enough that the table needs a horizontal scroll bar, which the next
    // checks rely on.
    summary->resize(560, 500);
    QVERIFY(QTest::qWaitForWindowExposed(summary));
    // The summary may fill in later, so the check waits until it has rows.
    QTRY_VERIFY(!summary->Summaries().empty());
    auto* table = Find<QTableView>(*summary, "summaryTable");
    // The frozen column is a second view laid over the table, sharing its model and first column
    // width.
    auto* frozen = Find<QTableView>(*table, "frozenColumn");
    QVERIFY(frozen->isVisible());
    QCOMPARE(frozen->model(), table->model());
    QCOMPARE(frozen->columnWidth(0), table->columnWidth(0));
    QVERIFY(table->horizontalScrollBar()->maximum() > 0);
    const QRect before = frozen->geometry();
    // Scrolling fully right moves the figures while the frozen view stays fixed.
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    // The keyword column stays where it was, over the figures that scrolled under it.
    QCOMPARE(frozen->geometry(), before);
    // A point near the frozen view's top left shows column 0 of the first row, the same keyword as
    // the model's cell (0, 0).
    QCOMPARE(frozen->indexAt(QPoint(5, 5)).column(), 0);
    QCOMPARE(frozen->indexAt(QPoint(5, 5)).data().toString(),
             table->model()->index(0, 0).data().toString());
    // Rows scroll together; a selection is one.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    // Vertical scrolling is mirrored, so the keyword rows stay beside their figures.
    QCOMPARE(frozen->verticalScrollBar()->value(), table->verticalScrollBar()->value());
    table->selectRow(1);
    // Both views share one selection, so selecting a table row selects it in the frozen column.
    QVERIFY(frozen->selectionModel()->isRowSelected(1, QModelIndex()));
    // Its header sorts the table.
    QTest::mouseClick(frozen->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(10, frozen->horizontalHeader()->height() / 2));
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
}

// Creates the QApplication the widgets need and runs the slots.
QTEST_MAIN(DesktopTest)
#include "tst_Desktop.moc"
