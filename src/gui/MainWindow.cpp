/*
 * Builds and runs the program's main window: a fixed-geometry keyword panel above a results table,
 * a status bar and the menus. A search runs inside the window's own call. RunAndShow locks the
 * controls through SetRunning and runs a SearchSession synchronously, passing *this, whose
 * AppendRow, KeywordStarting, ChannelsAnswered, AskYesNo and ProcessEvents update the table and
 * status bar as the run goes. The keyword text, m_results and m_summaryAsOf together make up the
 * current work; ReplaceWork clears and refills all three for Open, drops, History and Resume. Most
 * user actions go through Guarded, so a UserError or std::exception ends in an error box rather
 * than leaving the handler.
 */
#include "gui/MainWindow.h"

#include "core/UserError.h"
#include "core/files/Exports.h"
#include "core/files/ProjectFile.h"
#include "core/history/HistorySettings.h"
#include "core/platform/HttpClient.h"
#include "core/platform/SecretStore.h"
#include "core/quota/FailureWords.h"
#include "core/quota/QuotaMeter.h"
#include "core/search/KeywordList.h"
#include "core/search/SearchSettings.h"
#include "core/table/ResultsModel.h"
#include "gui/ExportDialog.h"
#include "gui/HistoryDialog.h"
#include "gui/SchedulesDialog.h"
#include "gui/SearchOptionsDialog.h"
#include "gui/desktop/AboutDialog.h"
#include "gui/desktop/HelpWindow.h"
#include "gui/desktop/KeywordListFile.h"
#include "gui/desktop/RecentFiles.h"
#include "gui/desktop/SettingsDialog.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/platform/Sound.h"
#include "gui/platform/VisualStyle.h"
#include "gui/summary/SummaryWindow.h"
#include "gui/table/ResultsView.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Fixed height of the keyword panel; the table below it takes the rest of the client area.
constexpr int PanelHeight = 160;
constexpr int StatusBarHeight = 19;
constexpr int ClientWidth = 996;
// Designed client size in pixels; CreateControls adds the menu bar's height on top of
// ClientHeight.
constexpr int ClientHeight = 559;

// The section of the README that tells how to get a key.
const QString KeySection = QStringLiteral("Getting an API key");
// The section about the window's own commands, where F1 opens the help.
const QString WindowSection = QStringLiteral("Using the window");

// Pairs of description and pattern, separated by bars, shared by the Open and Save dialogs.
const QString ProjectFilter = QStringLiteral("Korvelo Files (*.kvo)|*.kvo|All Files (*.*)|*.*");

// Sizes are in pixels, not points, so text keeps to the fixed pixel geometry of the controls that
// Place lays out.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false)
{
    // Where the designed fonts are missing, a metric-close sans keeps the fixed layout readable.
    static const bool substitutesRegistered = [] {
        // A function-local static runs this lambda once per process, on the first PixelFont call,
        // so the substitutions are registered before the first font is built.
        for (const QString& designed : {QStringLiteral("Tahoma"), QStringLiteral("Trebuchet MS")})
            QFont::insertSubstitutions(designed,
                                       {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                        QStringLiteral("Helvetica")});
        return true;
    }();
    Q_UNUSED(substitutesRegistered);
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Creates a child at an absolute position. The panel uses no layout, so these numbers are the
// final geometry until WidenButtonsToCaptions grows a button.
template <typename Widget>
Widget* Place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new Widget(parent);
    // The object name lets the control be found by name, for example with findChild.
    widget->setObjectName(QString::fromLatin1(name));
    // Set on each control: the style sheet stops fonts from reaching styled children.
    widget->setFont(parent->font());
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Buttons on the panel all come from here, so each gets the panel's font and a caption with its
// mnemonic.
QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, int left,
                         int top, int width, int height)
{
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    // Keeps a focused button from acting as the default button when Enter is pressed.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Must run before the window is built: WindowFont and the style are in place before any control
// exists.
void PrepareApplication(QApplication& application)
{
    // Qt uses these two names for its default settings and data locations.
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    ApplyVisualStyle(application, QStringLiteral("Sapphire Kamri"));
    // The application's title is its name. No display name: Qt would append it to the title of
    // every other window, the question's "Confirm" included.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvelo"));
    // Controls that the style sheet styles take the application's font, not their parent's.
    QApplication::setFont(MainWindow::WindowFont());
}

// The order matters. SetUpLayout creates the controls that SetUpMenu's tab order and
// CreateControls use, and ShowOptionsInForce needs m_optionsLabel.
MainWindow::MainWindow(const Options& options, QWidget* parent)
    : QMainWindow(parent), m_options(options),
      // Counts come from the history file whether or not the window keeps its runs there.
      m_quota(std::make_unique<QuotaMeter>(HistoryStore::DefaultFileName())),
      m_searchOptions(LoadSearchOptions())
{
    LoadProgramResources();
    SetUpLayout();
    SetUpMenu();
    CreateControls();
    ShowOptionsInForce(m_searchOptions);
}

// Defined here, where the types held by the unique_ptr members are complete.
MainWindow::~MainWindow() = default;

QFont MainWindow::WindowFont()
{
    return PixelFont(QStringLiteral("Tahoma"), 11);
}

// Runs a handler and turns a UserError (its own message) or any std::exception (what(), read in
// the local 8-bit encoding) into an error box. Other exception types still propagate.
template <typename Handler> void MainWindow::Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const UserError& error) {
        MessageBox::ShowError(this, error.Message());
    } catch (const std::exception& error) {
        MessageBox::ShowError(this, QString::fromLocal8Bit(error.what()));
    }
}

// Every control except the table and the status bar sits at fixed pixel positions on
// m_keywordPanel. Only the table stretches when the window is resized.
void MainWindow::SetUpLayout()
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Korvelo"));
    setFont(WindowFont());
    QIcon icon;
    // The icon is built from every listed size, so the platform can pick the closest one for the
    // title bar, the task bar and switchers.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/korvelo-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    m_keywordPanel = new QWidget(client);
    m_keywordPanel->setObjectName(QStringLiteral("keywordPanel"));
    m_keywordPanel->setFixedHeight(PanelHeight);
    m_keywordPanel->setFont(PixelFont(QStringLiteral("Trebuchet MS"), 13));
    // The panel's text is black, whatever the palette of the visual style.
    QPalette panelPalette = m_keywordPanel->palette();
    panelPalette.setColor(QPalette::WindowText, Qt::black);
    m_keywordPanel->setPalette(panelPalette);

    m_keywordsLabel = Place<QLabel>(m_keywordPanel, "keywordsLabel", 8, 8, 142, 18);
    m_keywordsLabel->setText(QStringLiteral("Keywords (one per line):"));

    m_logo = Place<QLabel>(m_keywordPanel, "logo", 24, 56, 97, 55);
    m_logo->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    m_logo->setAttribute(Qt::WA_TranslucentBackground);

    m_productName = Place<QLabel>(m_keywordPanel, "productName", 19, 99, 107, 22);
    m_productName->setText(QStringLiteral("Korvelo"));
    m_productName->setFont(PixelFont(QStringLiteral("Trebuchet MS"), 16, true));
    QPalette navy = m_productName->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_productName->setPalette(navy);
    m_productName->setAlignment(Qt::AlignCenter);

    // Spans the panel's height except for a 9-pixel top and a 6-pixel bottom margin (9 + 145 = 154
    // of 160).
    m_keywordsEdit = Place<QPlainTextEdit>(m_keywordPanel, "keywordsEdit", 152, 9, 340, 145);
    m_keywordsEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A vertical scroll bar only; a long line scrolls with the cursor.
    m_keywordsEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_keywordsEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the box instead of typing a tab, since a tab inside a keyword line has no use
    // here.
    m_keywordsEdit->setTabChangesFocus(true);
    m_keywordsEdit->setAccessibleName(QStringLiteral("Keywords"));
    // Every edit re-checks whether any keyword line remains, which enables or disables Start and
    // Clear.
    connect(m_keywordsEdit, &QPlainTextEdit::textChanged, this,
            [this] { Guarded([this] { KeywordsChanged(); }); });

    m_startButton =
        PlaceButton(m_keywordPanel, "startButton", QStringLiteral("S&tart"), 498, 65, 140, 25);
    m_cancelButton =
        PlaceButton(m_keywordPanel, "cancelButton", QStringLiteral("Ca&ncel"), 498, 96, 140, 25);
    // Cancel is enabled only by SetRunning(true).
    m_cancelButton->setEnabled(false);
    m_clearButton =
        PlaceButton(m_keywordPanel, "clearButton", QStringLiteral("C&lear"), 498, 127, 140, 25);
    m_setKeyButton = PlaceButton(m_keywordPanel, "setKeyButton",
                                 QStringLiteral("Set/Change API &key"), 498, 6, 140, 25);

    // The box keeps its right edge; its label takes the left of its place.
    m_keyLabel = Place<QLabel>(m_keywordPanel, "keyLabel", 644, 7, 58, 26);
    m_keyLabel->setText(QStringLiteral("API ke&y:"));
    m_keyLabel->hide();
    m_keyEdit = Place<QLineEdit>(m_keywordPanel, "keyEdit", 704, 7, 265, 26);
    m_keyEdit->setEchoMode(QLineEdit::Password);
    m_keyEdit->setAccessibleName(QStringLiteral("API key"));
    m_keyEdit->hide();
    m_keyLabel->setBuddy(m_keyEdit);

    // Beside Start, below the editor's buttons, while no key is stored.
    m_keyGuide = Place<QLabel>(m_keywordPanel, "keyGuide", 644, 76, 330, 44);
    m_keyGuide->setTextFormat(Qt::RichText);
    m_keyGuide->setText(QStringLiteral("Set your YouTube Data API key to start<br>"
                                       "<a href=\"help:key\">How to get a key</a>"));
    m_keyGuide->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_keyGuide->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_keyGuide->hide();
    // Whatever link is clicked, the help opens at the key section.
    connect(m_keyGuide, &QLabel::linkActivated, this, [this] { ShowHelp(KeySection); });

    m_saveKeyButton =
        PlaceButton(m_keywordPanel, "saveKeyButton", QStringLiteral("S&ave"), 720, 39, 75, 33);
    m_saveKeyButton->setIcon(QIcon(QStringLiteral(":/images/save.png")));
    m_saveKeyButton->setIconSize(QSize(24, 24));
    m_saveKeyButton->hide();
    m_cancelKeyButton =
        PlaceButton(m_keywordPanel, "cancelKeyButton", QStringLiteral("Canc&el"), 833, 39, 75, 33);
    m_cancelKeyButton->setIcon(QIcon(QStringLiteral(":/images/cancel.png")));
    m_cancelKeyButton->setIconSize(QSize(18, 18));
    m_cancelKeyButton->hide();
    // Runs now with the font as set; showEvent runs it again once the shown fonts are settled.
    WidenButtonsToCaptions();

    // Esc presses the editor's Cancel while it is shown and enabled.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut belongs to the whole window, so Esc does nothing unless the key editor is open.
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_cancelKeyButton->isVisible() && m_cancelKeyButton->isEnabled())
            m_cancelKeyButton->click();
    });

    connect(m_startButton, &QPushButton::clicked, this, &MainWindow::StartSearch);
    connect(m_cancelButton, &QPushButton::clicked, this, &MainWindow::CancelSearch);
    connect(m_clearButton, &QPushButton::clicked, this, &MainWindow::ClearAll);
    connect(m_setKeyButton, &QPushButton::clicked, this, &MainWindow::EditApiKey);
    connect(m_saveKeyButton, &QPushButton::clicked, this, &MainWindow::SaveEditedKey);
    connect(m_cancelKeyButton, &QPushButton::clicked, this, &MainWindow::CancelKeyEdit);

    m_results = new ResultsModel(this);
    // The view shares m_results with the exports and the summary and keeps its sort state in
    // m_sortState.
    m_resultsView = new ResultsView(m_results, &m_sortState, client);
    m_resultsView->setObjectName(QStringLiteral("resultsView"));

    layout->addWidget(m_keywordPanel);
    // Stretch 1: the table takes all height that the fixed-height panel leaves.
    layout->addWidget(m_resultsView, 1);

    m_statusLine = new QStatusBar(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setFixedHeight(StatusBarHeight);
    m_statusLine->setSizeGripEnabled(true);
    setStatusBar(m_statusLine);
    // A run's progress and how it ended, the day's quota counts, a channels request's failure
    // during a run, and the search options in force; nothing else writes to the status bar.
    const auto statusLabel = [this](const char* name, const QString& accessibleName) {
        auto* label = new QLabel(m_statusLine);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setAccessibleName(accessibleName);
        return label;
    };
    // Hidden until RunAndShow shows it for the first run; ClearAll and ReplaceWork hide it again.
    m_progressLabel = statusLabel("progressLabel", QStringLiteral("Run progress"));
    m_progressLabel->hide();
    m_statusLine->addWidget(m_progressLabel, 1);
    m_quotaLabel = statusLabel("quotaLabel", QStringLiteral("Quota today"));
    m_statusLine->addWidget(m_quotaLabel, 1);
    // Shown only by ChannelsAnswered when a channels request fails; cleared and hidden again at
    // the start of each run.
    m_noticeLabel = statusLabel("noticeLabel", QStringLiteral("Channel sizes"));
    m_noticeLabel->hide();
    m_statusLine->addWidget(m_noticeLabel, 1);
    m_optionsLabel = statusLabel("optionsLabel", QStringLiteral("Search options"));
    m_optionsLabel->hide();
    // Permanent, so it stays at the right end; ShowOptionsInForce shows it only when the options
    // differ from the defaults.
    m_statusLine->addPermanentWidget(m_optionsLabel);

    // Tab order: the table first, then the panel's controls in their order.
    setTabOrder(m_resultsView, m_keywordsEdit);
    setTabOrder(m_keywordsEdit, m_startButton);
    setTabOrder(m_startButton, m_cancelButton);
    setTabOrder(m_cancelButton, m_clearButton);
    setTabOrder(m_clearButton, m_setKeyButton);
    setTabOrder(m_setKeyButton, m_keyEdit);
    setAcceptDrops(true);
    // Drags over the keyword box land on its viewport; eventFilter takes them there before the
    // editor can paste file names as text.
    m_keywordsEdit->viewport()->installEventFilter(this);
    setTabOrder(m_keyEdit, m_saveKeyButton);
    setTabOrder(m_saveKeyButton, m_cancelKeyButton);
}

// Actions that SetRunning must disable during a run are kept in members; the others are only given
// object names.
void MainWindow::SetUpMenu()
{
    QMenuBar* m_mainMenu = menuBar();
    m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
    m_fileMenu = m_mainMenu->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_openAction =
        m_fileMenu->addAction(QStringLiteral("&Open..."), this, &MainWindow::OpenProject);
    m_openAction->setObjectName(QStringLiteral("openAction"));
    m_openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_recentMenu = m_fileMenu->addMenu(QStringLiteral("Open &Recent"));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    // Refilled each time the menu opens, so files added or removed elsewhere show up.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);
    // Filled once now as well, so the submenu has entries before it is first opened.
    FillRecentMenu();
    m_saveAction =
        m_fileMenu->addAction(QStringLiteral("&Save..."), this, &MainWindow::SaveProjectAs);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_historyAction =
        m_fileMenu->addAction(QStringLiteral("&History..."), this, &MainWindow::ShowHistory);
    m_historyAction->setObjectName(QStringLiteral("historyAction"));
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_fileMenu->addAction(QStringLiteral("Sche&dules..."), this, &MainWindow::ShowSchedules)
        ->setObjectName(QStringLiteral("schedulesAction"));
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("exportSeparator"));
    m_exportMenu = m_fileMenu->addMenu(QStringLiteral("&Export Results"));
    m_exportMenu->setObjectName(QStringLiteral("exportMenu"));
    m_exportCsvAction =
        m_exportMenu->addAction(QStringLiteral("To &CSV..."), this, &MainWindow::ExportResultsCsv);
    m_exportCsvAction->setObjectName(QStringLiteral("exportCsvAction"));
    m_exportHtmlAction = m_exportMenu->addAction(QStringLiteral("To &HTML..."), this,
                                                 &MainWindow::ExportResultsHtml);
    m_exportHtmlAction->setObjectName(QStringLiteral("exportHtmlAction"));
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("settingsSeparator"));
    m_settingsAction =
        m_fileMenu->addAction(QStringLiteral("Se&ttings..."), this, &MainWindow::ShowSettings);
    m_settingsAction->setObjectName(QStringLiteral("settingsAction"));
    m_fileMenu->addSeparator()->setObjectName(QStringLiteral("exitSeparator"));
    m_exitAction = m_fileMenu->addAction(QStringLiteral("E&xit"), this, &MainWindow::ExitProgram);
    m_exitAction->setObjectName(QStringLiteral("exitAction"));
    m_exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_searchMenu = m_mainMenu->addMenu(QStringLiteral("&Search"));
    m_searchMenu->setObjectName(QStringLiteral("searchMenu"));
    m_searchOptionsAction = m_searchMenu->addAction(QStringLiteral("&Options..."), this,
                                                    &MainWindow::EditSearchOptions);
    m_searchOptionsAction->setObjectName(QStringLiteral("searchOptionsAction"));

    m_viewMenu = m_mainMenu->addMenu(QStringLiteral("&View"));
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    m_summaryAction =
        m_viewMenu->addAction(QStringLiteral("Keyword &Summary"), this, &MainWindow::ShowSummary);
    m_summaryAction->setObjectName(QStringLiteral("summaryAction"));

    m_helpMenu = m_mainMenu->addMenu(QStringLiteral("&Help"));
    m_helpMenu->setObjectName(QStringLiteral("helpMenu"));
    QAction* help = m_helpMenu->addAction(QStringLiteral("Korvelo &Help"), this,
                                          [this] { ShowHelp(WindowSection); });
    help->setObjectName(QStringLiteral("helpAction"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    m_helpMenu
        ->addAction(QStringLiteral("Getting an &API Key"), this, [this] { ShowHelp(KeySection); })
        ->setObjectName(QStringLiteral("keyHelpAction"));
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(QStringLiteral("&About Korvelo"), this, &MainWindow::ShowAbout)
        ->setObjectName(QStringLiteral("aboutAction"));
}

// Sizes and places the window for its screen, then loads the stored API key into m_apiKey and the
// key box.
void MainWindow::CreateControls()
{
    // The menu bar sits above the client area, as in the designed window.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        // A screen lower than the designed window (a 768-pixel laptop at 125%) gets a window that
        // fits; the table takes what is left below the keyword panel. The width, 996, fits every
        // screen from 1,024 pixels across (1,366 at 125%).
        const QRect area = screen->availableGeometry();
        // The extra 8 pixels leave room for the frame above the title bar. The window's height is
        // kept to the screen's usable height minus this.
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
        resize(width(), std::min(height(), area.height() - titleBar));
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(area.center());
        // Centered on the usable area, but never so high that the title bar would leave it.
        // Example: usable area from top 0 and 700 high, title bar 30: the height becomes
        // min(designed, 670), and a centered top of 15 is moved down to 30.
        move(frame.topLeft().y() < area.top() + titleBar
                 ? QPoint(frame.left(), area.top() + titleBar)
                 : frame.topLeft());
    }

    const LoadedKey loaded = LoadApiKey();
    m_apiKey = loaded.key;
    // A key that could not be read is reported, and the window starts as if none were stored.
    if (!loaded.error.isEmpty())
        MessageBox::ShowError(this, loaded.error);
    m_keyEdit->setText(m_apiKey);
}

// The command states and the quota line wait for the first show, so a Yes/No question or error box
// has a visible parent. Later shows change nothing.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        Guarded([this] { ApplyCommandStates(); });
        UpdateQuotaStatus();
        // The fonts are settled once shown.
        WidenButtonsToCaptions();
    }
}

// readHistory true re-reads the history file through QuotaMeter::Refresh; false only asks the
// meter for its counts, which is what the session's callback uses during a run. Each call also
// re-arms the reset timer.
void MainWindow::UpdateQuotaStatus(bool readHistory)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QuotaCounts counts =
        readHistory ? m_quota->Refresh(m_apiKey, now) : m_quota->CountsAt(m_apiKey, now);
    m_quotaLabel->setText(QuotaStatusText(counts, ReadQuotaLimits(), now, UserTimeDisplay()));
    // A fresh day shows at its start, also while the window stands idle.
    if (!m_quotaReset) {
        m_quotaReset = new QTimer(this);
        m_quotaReset->setSingleShot(true);
        connect(m_quotaReset, &QTimer::timeout, this, [this] { UpdateQuotaStatus(); });
    }
    // One second past the quota day's reset, so the new day's counts are read after it has begun.
    // Example: a reset 3 hours away gives 10,800,000 + 1,000 = 10,801,000 ms.
    const qint64 untilReset = now.msecsTo(QuotaDayAt(now).resetUtc) + 1000;
    // QTimer takes an int, so a longer wait is cut to INT_MAX milliseconds (about 24.8 days).
    // Starting a single-shot timer again replaces the earlier timeout.
    m_quotaReset->start(int(std::min<qint64>(untilReset, std::numeric_limits<int>::max())));
}

// keywords is the number of searches the run would make. Returns true without asking when they fit
// in what is left today; otherwise the user's Yes or No decides.
bool MainWindow::ConfirmSearchesLeft(int keywords)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The history read again: another program may have searched meanwhile.
    UpdateQuotaStatus();
    const QuotaCounts counts = m_quota->CountsAt(m_apiKey, now);
    const QuotaLimits limits = ReadQuotaLimits();
    if (!RunExceedsSearchesLeft(keywords, counts, limits))
        return true;
    return MessageBox::AskYesNo(
        this, StartAnywayQuestion(keywords, counts, limits, now, UserTimeDisplay()));
}

// Without a key all three run buttons stay off and the guide is shown; with a key, Start and Clear
// follow whether any keyword line is left. Cancel is left as it is.
void MainWindow::ApplyCommandStates()
{
    UpdateKeyGuidance();
    if (m_apiKey.isEmpty()) {
        m_startButton->setEnabled(false);
        m_cancelButton->setEnabled(false);
        m_clearButton->setEnabled(false);
        return;
    }
    KeywordsChanged();
}

// Does nothing without a key, so no path can enable Start before a key is saved.
void MainWindow::EnableRunButtons(bool enabled)
{
    if (m_apiKey.isEmpty())
        return;
    m_clearButton->setEnabled(enabled);
    m_startButton->setEnabled(enabled);
}

// Returns the editor's text as keyword lines via KeywordLines; the editor's own comments below say
// why the raw text is read.
QStringList MainWindow::MemoLines() const
{
    // The document's raw text: toPlainText() would turn a no-break space into a blank. Only the
    // line breaks are turned into LF: paragraph separators, and the line separator that
    // Shift+Enter types, which the memo shows as a line break too.
    QString text = m_keywordsEdit->document()->toRawText();
    // Example: "cats", U+2028, "dogs" becomes "cats\ndogs" and so two lines, as the editor shows
    // them.
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return KeywordLines(text);
}

void MainWindow::KeywordsChanged()
{
    // Called from textChanged on every edit, and from ApplyCommandStates.
    EnableRunButtons(!MemoLines().isEmpty());
    if (m_summaryWindow)
        m_summaryWindow->KeywordsChanged();
}

// Adds lines at the end of the keyword box for keyword list files and the summary window. Does
// nothing during a run or for an empty list.
void MainWindow::AppendKeywordLines(const QStringList& lines)
{
    if (lines.isEmpty() || m_running)
        return;
    // After the last line; a list that ends with a line break gets no empty line between.
    const QString text = m_keywordsEdit->document()->toRawText();
    // Example: with "cats" in the box, appending {"dogs", "birds"} inserts "\ndogs\nbirds"; with
    // an empty box, or one ending in a break, no leading "\n" is added.
    const bool endsWithBreak = text.isEmpty() || text.endsWith(QLatin1Char('\n')) ||
                               text.endsWith(QChar::ParagraphSeparator) ||
                               text.endsWith(QChar::LineSeparator);
    QTextCursor cursor(m_keywordsEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText((endsWithBreak ? QString() : QStringLiteral("\n")) +
                      lines.join(QLatin1Char('\n')));
    // Leaves the cursor after the inserted text and scrolls it into view.
    m_keywordsEdit->setTextCursor(cursor);
    m_keywordsEdit->ensureCursorVisible();
}

// One place sets every control that a run locks; m_running also makes Start, Open, drops,
// Settings, Search Options and appends return early.
void MainWindow::SetRunning(bool running)
{
    m_running = running;
    m_startButton->setEnabled(!running);
    m_cancelButton->setEnabled(running);
    m_clearButton->setEnabled(!running);
    for (QWidget* control :
         {static_cast<QWidget*>(m_keywordsEdit), static_cast<QWidget*>(m_setKeyButton),
          static_cast<QWidget*>(m_keyEdit), static_cast<QWidget*>(m_saveKeyButton),
          static_cast<QWidget*>(m_cancelKeyButton)})
        control->setEnabled(!running);
    // Read-only as well as disabled, so even programmatic input paths into the box see it locked.
    m_keywordsEdit->setReadOnly(running);
    m_exportMenu->setEnabled(!running);
    // Both the submenu and its entry in the File menu are disabled, so it can be neither opened
    // nor reached by its mnemonic.
    m_exportMenu->menuAction()->setEnabled(!running);
    m_saveAction->setEnabled(!running);
    m_openAction->setEnabled(!running);
    m_historyAction->setEnabled(!running);
    m_searchOptionsAction->setEnabled(!running);
    m_recentMenu->setEnabled(!running);
    m_recentMenu->menuAction()->setEnabled(!running);
    m_settingsAction->setEnabled(!running);
    if (m_summaryWindow)
        m_summaryWindow->SetRunning(running);
}

// Ignored while running. The keyword lines are read again inside the run, which gives the same
// lines because the editor is read-only by then.
void MainWindow::StartSearch()
{
    if (m_running)
        return;
    // No here starts nothing and changes nothing.
    if (!ConfirmSearchesLeft(SearchesNeeded(MemoLines(), nullptr, m_searchOptions)))
        return;
    // Only after the Yes: the table and the summary's day are reset for the new run.
    m_results->Clear();
    m_summaryAsOf = QDate();
    RunAndShow(MemoLines(), [this] {
        // The session is opened inside the run function, so a failure to open it passes through
        // RunAndShow's Guarded and the run ends as Failed. Whether the window's runs go to the
        // history is read from the settings at each start.
        SearchSession session = OpenSession(LoadHistorySettings().windowEnabled);
        return session.Run(MemoLines(), m_apiKey, Http(), *this, m_options.apiBase,
                           m_searchOptions);
    });
}

// Takes up a kept run from the history: it checks the run can be resumed, asks about quota, loads
// its lines and rows as the current work, then continues it with the run's own options.
void MainWindow::ResumeRun(qint64 runId)
{
    if (m_running)
        return;
    // A resumed run goes on in its own record, so the history is used even where the window's
    // new runs are kept out of it.
    SearchSession session = OpenSession(true);
    // lookup.run is empty when the run cannot be resumed; lookup.refusal then says why.
    const KeptRunLookup lookup = session.FindKeptRun(runId);
    if (!lookup.run) {
        switch (lookup.refusal) {
        case ResumeRefusal::NotFound:
            MessageBox::ShowPlain(this, QStringLiteral("This run is no longer in the history."));
            break;
        case ResumeRefusal::StillRunning:
            MessageBox::ShowPlain(this, QStringLiteral("This run is still going on."));
            break;
        case ResumeRefusal::HistoryUnavailable:
            // The store's warning is taken, so it is shown once; an empty warning shows nothing.
            if (const QString warning = TakeHistoryWarning(); !warning.isEmpty())
                MessageBox::ShowPlain(this, warning);
            break;
        }
        return;
    }
    const KeptRun& kept = *lookup.run;
    // SearchesNeeded gets the resume point, so only what is still left to search counts against
    // the quota.
    if (!ConfirmSearchesLeft(SearchesNeeded(kept.keywordLines, &kept.resumePoint, kept.options)))
        return;
    // The run's lines and rows so far, as Open shows a project; the run appends after them.
    ReplaceWork([&](QStringList& keywords) {
        keywords = kept.keywordLines;
        m_results->AddChannelSizes(kept.channelSizes);
        m_results->AddResultRows(kept.rows, kept.extras);
    });
    // The run goes on with its own options: the status bar names them while it runs.
    ShowOptionsInForce(kept.options);
    // Captures session and kept by reference: both live until this function returns, after
    // RunAndShow has finished.
    RunAndShow(kept.keywordLines, [&]() -> RunOutcome {
        const std::optional<RunOutcome> outcome =
            session.Continue(kept, m_apiKey, Http(), *this, m_options.apiBase);
        // An empty optional becomes a UserError, which RunAndShow shows as an error and reports as
        // a failed end.
        if (!outcome)
            throw UserError(QStringLiteral("Run %1 could not be taken up").arg(kept.id));
        return *outcome;
    });
    // Back to the window's own options once the resumed run has ended, however it ended.
    ShowOptionsInForce(m_searchOptions);
}

SearchSession MainWindow::OpenSession(bool keepInHistory)
{
    const HistorySettings settings = LoadHistorySettings();
    SessionHistory history;
    history.enabled = keepInHistory;
    history.retentionDays = settings.retentionDays;
    // Each session shares the window's QuotaMeter; its callback updates the quota line from the
    // meter's counts without reading the history file.
    return SearchSession(RunSource::Window, history, m_quota.get(),
                         [this] { UpdateQuotaStatus(false); });
}

HttpClient& MainWindow::Http()
{
    // Made at the first run, not at start-up; it then serves every run.
    if (!m_http)
        m_http = std::make_unique<HttpClient>(m_options.extraCaFile);
    return *m_http;
}

// Runs one search in the window's own call and shows how it ended. run returns the outcome or
// throws, and either way the controls are unlocked at the end.
void MainWindow::RunAndShow(const QStringList& lines, const std::function<RunOutcome()>& run)
{
    m_keywordsEdit->setFocus();
    m_stopRequested = false;
    m_noticeLabel->clear();
    m_noticeLabel->hide();
    m_progress.Start(lines);
    m_progressLabel->clear();
    m_progressLabel->show();
    SetRunning(true);
    std::optional<RunOutcome> outcome;
    // An exception leaves outcome empty: Guarded shows it, and the end text then counts it as
    // Failed.
    Guarded([&outcome, &run] { outcome = run(); });
    // The end text is written before any message box, so it is already visible behind the box.
    m_progressLabel->setText(
        m_progress.EndText(outcome ? outcome->end : RunEnd::Failed, m_results->RowCount()));
    // A Failed outcome is a run that returned normally with an error message; that message is
    // shown here.
    if (outcome && outcome->end == RunEnd::Failed)
        MessageBox::ShowError(this, outcome->message);
    // After a run that ended by an error the states are restored too, without the
    // chime.
    if (outcome && outcome->end != RunEnd::Failed)
        PlayChime();
    // A history that could not keep the run says so once per program start, after the run.
    if (const QString warning = TakeHistoryWarning(); !warning.isEmpty())
        MessageBox::ShowPlain(this, warning);
    // Controls are unlocked only after every message box of this run has been closed.
    SetRunning(false);
    // Also what other programs sent meanwhile.
    UpdateQuotaStatus();
}

// Only raises the flag; nothing here interrupts a request that is already under way.
void MainWindow::CancelSearch()
{
    m_stopRequested = true;
}

void MainWindow::ClearAll()
{
    // The work no longer belongs to any file, so the title goes back to the program's name.
    SetProjectFile(QString());
    m_progressLabel->clear();
    m_progressLabel->hide();
    m_keywordsEdit->clear();
    m_keywordsEdit->setFocus();
    m_results->Clear();
    m_summaryAsOf = QDate();
    // Disables Start and Clear, since the box is now empty; without a key this does nothing, and
    // they are already off.
    EnableRunButtons(false);
}

void MainWindow::ExitProgram()
{
    // close() runs closeEvent, which stops any run and closes the summary; quit() then ends the
    // event loop.
    close();
    QCoreApplication::quit();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Any run is asked to stop before the window goes away.
    StopBeforeClose();
    if (m_summaryWindow)
        m_summaryWindow->close();
    event->accept();
}

void MainWindow::StopBeforeClose()
{
    m_stopRequested = true;
    QCoreApplication::processEvents();
    QThread::msleep(500);
    QCoreApplication::processEvents();
}

// The label, box, Save and Cancel always appear and disappear together.
void MainWindow::ShowKeyEditor(bool shown)
{
    m_keyLabel->setVisible(shown);
    m_keyEdit->setVisible(shown);
    m_saveKeyButton->setVisible(shown);
    m_cancelKeyButton->setVisible(shown);
}

void MainWindow::EditApiKey()
{
    // The box is refilled from the stored key, which drops any earlier unsaved edit.
    m_keyEdit->setText(m_apiKey);
    ShowKeyEditor(true);
    // Ready for the key to be typed or pasted over the current one.
    m_keyEdit->setFocus();
    m_keyEdit->selectAll();
}

// An empty key is refused and focus goes back to the box. Otherwise m_apiKey is replaced before
// the quota line is refreshed, so the counts shown are the new key's.
void MainWindow::SaveEditedKey()
{
    Guarded([this] {
        if (m_keyEdit->text().isEmpty()) {
            MessageBox::ShowPlain(this, QStringLiteral("API key can not be empty"));
            m_keyEdit->setFocus();
            return;
        }
        m_apiKey = m_keyEdit->text();
        UpdateQuotaStatus();
        SaveApiKey(m_apiKey);
        ShowKeyEditor(false);
        // The new key enables Start and Clear as far as the keyword lines allow and hides the
        // guide.
        ApplyCommandStates();
    });
}

// Hides the editor without touching m_apiKey; the box's text is reset the next time EditApiKey
// opens it.
void MainWindow::CancelKeyEdit()
{
    ShowKeyEditor(false);
    Guarded([this] { ApplyCommandStates(); });
}

void MainWindow::SaveProjectAs()
{
    // An empty name means the dialog was cancelled.
    const QString fileName = FileDialog::GetSaveFileName(this, QStringLiteral("Korvelo - Save"),
                                                         ProjectFilter, QStringLiteral("kvo"));
    if (fileName.isEmpty())
        return;
    Guarded([&] {
        // SetProjectFile and the recent list change only when saving did not throw.
        SaveProject(MemoLines(), *m_results, fileName);
        SetProjectFile(fileName);
        RecentFiles::Add(fileName);
    });
}

void MainWindow::OpenProject()
{
    const QString fileName = FileDialog::GetOpenFileName(this, QStringLiteral("Korvelo - Open"),
                                                         ProjectFilter, QStringLiteral("kvo"));
    if (fileName.isEmpty())
        return;
    OpenProjectFile(fileName);
}

// Shared by Open, the recent menu, OpenFile and drops; ignored while a run is going on.
void MainWindow::OpenProjectFile(const QString& fileName)
{
    if (m_running)
        return;
    Guarded([&] {
        // The file is read first: one that cannot be opened leaves the current work
        // untouched.
        const TextLines lines = ReadProjectFile(fileName);
        // ReplaceWork clears the current work only after ReadProjectFile has succeeded.
        ReplaceWork([&](QStringList& keywords) { LoadProject(lines, keywords, *m_results); });
        SetProjectFile(fileName);
        RecentFiles::Add(fileName);
    });
}

// A file that no longer exists leaves the recent list first. The menu is rebuilt afterwards, so it
// shows both that and the Add made by a successful open.
void MainWindow::OpenRecentFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        RecentFiles::Remove(fileName);
    OpenProjectFile(fileName);
    FillRecentMenu();
}

void MainWindow::ClearRecentFiles()
{
    RecentFiles::Clear();
    FillRecentMenu();
}

void MainWindow::FillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList files = RecentFiles::Load();
    const QFontMetrics metrics(m_recentMenu->font());
    // Numbered from 1, with the number as the mnemonic.
    for (int i = 0; i < files.size(); ++i) {
        // The full path, shortened in its middle where it is long; "&" shown as itself.
        QString shown =
            metrics.elidedText(QDir::toNativeSeparators(files[i]), Qt::ElideMiddle, 520);
        // Doubled so a path such as "R&D" does not turn its next letter into a mnemonic.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QString file = files[i];
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown),
                                                  this, [this, file] { OpenRecentFile(file); });
        action->setToolTip(QDir::toNativeSeparators(file));
    }
    if (files.isEmpty())
        m_recentMenu->addAction(QStringLiteral("No recent projects"))->setEnabled(false);
    m_recentMenu->addSeparator();
    QAction* clear =
        m_recentMenu->addAction(QStringLiteral("&Clear List"), this, &MainWindow::ClearRecentFiles);
    clear->setObjectName(QStringLiteral("clearRecentAction"));
    // Clear List is disabled on an empty list, which shows a disabled placeholder instead.
    clear->setEnabled(!files.isEmpty());
}

void MainWindow::SetProjectFile(const QString& fileName)
{
    m_projectFile = fileName;
    // Example: "/work/cats.kvo" gives the title "cats.kvo - Korvelo"; an empty name gives
    // "Korvelo".
    setWindowTitle(fileName.isEmpty()
                       ? QStringLiteral("Korvelo")
                       : QFileInfo(fileName).fileName() + QStringLiteral(" - Korvelo"));
}

// A keyword list file is appended to the keyword box; any other file is opened as a project, which
// replaces the current work.
void MainWindow::OpenFile(const QString& fileName)
{
    if (m_running || fileName.isEmpty())
        return;
    if (!IsKeywordListFile(fileName)) {
        OpenProjectFile(fileName);
        return;
    }
    Guarded([&] { AppendKeywordLines(ReadKeywordListFile(fileName)); });
}

// Keeps only URLs that name local files; remote URLs and non-URL data give an empty list.
QStringList MainWindow::DroppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url.toLocalFile());
    }
    return files;
}

// Over the whole window (onKeywords false), only a project file is taken. Over the keyword box,
// keyword list files are also appended. Returns whether anything was taken.
bool MainWindow::TakeDrop(const QMimeData* data, bool onKeywords)
{
    if (m_running)
        return false;
    const QStringList files = DroppedFiles(data);
    // One project at a time: the first one dropped.
    for (const QString& file : files) {
        if (IsProjectFile(file)) {
            OpenProjectFile(file);
            return true;
        }
    }
    if (!onKeywords)
        return false;
    bool taken = false;
    // Each keyword list file is appended in the dropped order; other files are skipped.
    for (const QString& file : files) {
        if (IsKeywordListFile(file)) {
            OpenFile(file);
            taken = true;
        }
    }
    return taken;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    // The window itself accepts a drag only when it holds a project file and no run is going on;
    // keyword lists are accepted only over the keyword box.
    if (!m_running && std::any_of(files.begin(), files.end(), IsProjectFile))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (TakeDrop(event->mimeData(), false))
        event->acceptProposedAction();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Files dropped on the keyword box are read, not pasted as their names.
    if (watched == m_keywordsEdit->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Safe for both cases: QDragEnterEvent derives from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const QStringList files = DroppedFiles(drag->mimeData());
            if (files.isEmpty())
                break;
            const bool usable =
                !m_running && std::any_of(files.begin(), files.end(), [](const QString& file) {
                    return IsProjectFile(file) || IsKeywordListFile(file);
                });
            if (usable)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (DroppedFiles(drop->mimeData()).isEmpty())
                break;
            if (TakeDrop(drop->mimeData(), true))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::UpdateKeyGuidance()
{
    m_keyGuide->setVisible(m_apiKey.isEmpty());
}

// Only grows a button, to the width its caption needs in the current font, keeping its left edge;
// it never shrinks below the designed width.
void MainWindow::WidenButtonsToCaptions()
{
    for (QPushButton* button : {m_startButton, m_cancelButton, m_clearButton, m_setKeyButton,
                                m_saveKeyButton, m_cancelKeyButton}) {
        const int needed = button->sizeHint().width();
        if (needed > button->width())
            button->resize(needed, button->height());
    }
}

void MainWindow::ShowHelp(const QString& section)
{
    // Made once and kept as the window's child; later calls reuse it and move it to the asked
    // section.
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(this);
    m_helpWindow->ShowSection(section);
}

void MainWindow::ShowAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::ShowSettings()
{
    // Ignored while running. An accepted dialog re-reads the quota line, since its settings can
    // change the limits or counts shown.
    if (m_running)
        return;
    Guarded([this] {
        SettingsDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            UpdateQuotaStatus();
    });
}

// Opens the history dialog, which either hands back a run to load into the window or names a run
// to resume.
void MainWindow::ShowHistory()
{
    qint64 resumeRun = 0;
    Guarded([this, &resumeRun] {
        HistoryDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // A non-zero id means Resume was chosen; nothing is loaded here, and the resume waits
        // until the dialog is gone.
        resumeRun = dialog.ResumeChosen();
        if (resumeRun != 0)
            return;
        // The dialog has read the run in full: the current work is replaced only now.
        const ResultsModel& rows = dialog.OpenedRows();
        ReplaceWork([&](QStringList& keywords) {
            keywords = dialog.OpenedKeywordLines();
            // Known before the rows come, so that whatever follows the rows sees them.
            m_results->AddChannelSizes(rows.KnownChannelSizes());
            for (int i = 0; i < rows.RowCount(); ++i)
                m_results->AddResultRow(std::make_unique<VideoRecord>(*rows.Row(i).record),
                                        rows.Row(i).extras);
        });
        // The summary counts ages to the day the rows were fetched; it recomputes after the
        // rows' change, so it sees this day.
        m_summaryAsOf = dialog.OpenedFetchDay();
    });
    // Once the dialog has let go of the history.
    if (resumeRun != 0)
        Guarded([this, resumeRun] { ResumeRun(resumeRun); });
}

void MainWindow::ShowSchedules()
{
    Guarded([this] {
        SchedulesDialog dialog(this, MemoLines(), m_searchOptions);
        dialog.exec();
    });
}

// Empties the current work, then lets load fill the keyword lines and m_results. The keyword box
// gets the lines whether or not load throws, and the exception is then passed on to the caller.
void MainWindow::ReplaceWork(const std::function<void(QStringList& keywordLines)>& load)
{
    // Until the caller names the file the work now comes from.
    SetProjectFile(QString());
    m_progressLabel->clear();
    m_progressLabel->hide();
    m_keywordsEdit->clear();
    m_results->Clear();
    m_summaryAsOf = QDate();
    QStringList keywords;
    try {
        load(keywords);
    } catch (...) {
        // Lines loaded before a failure stay visible; the caller's Guarded reports the error.
        m_keywordsEdit->setPlainText(KeywordText(keywords));
        throw;
    }
    // setPlainText also raises textChanged, so KeywordsChanged runs as well.
    m_keywordsEdit->setPlainText(KeywordText(keywords));
    // Reached only when load did not throw; without a key it does nothing.
    EnableRunButtons(true);
}

void MainWindow::ExportResultsCsv()
{
    ExportThroughDialog(this, QStringLiteral("Korvelo - CSV Export"), ExportFormat::Csv,
                        [this](const QString& fileName) { ExportToCSV(*m_results, fileName); });
}

void MainWindow::ExportResultsHtml()
{
    ExportThroughDialog(this, QStringLiteral("Korvelo - HTML Export"), ExportFormat::Html,
                        [this](const QString& fileName) { ExportToHTML(*m_results, fileName); });
}

// Made once and kept, then shown and raised on every call. Its callbacks read the window's state
// at the time they run.
void MainWindow::ShowSummary()
{
    if (!m_summaryWindow) {
        m_summaryWindow = new SummaryWindow(*m_results, this);
        m_summaryWindow->SetAsOf(
            [this] { return m_summaryAsOf.isValid() ? m_summaryAsOf : QDate::currentDate(); });
        m_summaryWindow->SetKeywordList(
            [this] { return MemoLines(); },
            [this](const QStringList& lines) { Guarded([&] { AppendKeywordLines(lines); }); });
        // The summary gets the current state at creation; SetRunning keeps it in step afterwards.
        m_summaryWindow->SetRunning(m_running);
    }
    m_summaryWindow->show();
    m_summaryWindow->raise();
    m_summaryWindow->activateWindow();
}

void MainWindow::EditSearchOptions()
{
    if (m_running)
        return;
    Guarded([this] {
        SearchOptionsDialog dialog(m_searchOptions, this);
        if (dialog.exec() == QDialog::Accepted)
            SetSearchOptions(dialog.Options());
    });
}

void MainWindow::SetSearchOptions(const SearchOptions& options)
{
    m_searchOptions = options;
    SaveSearchOptions(options);
    ShowOptionsInForce(options);
}

void MainWindow::ShowOptionsInForce(const SearchOptions& options)
{
    m_optionsLabel->setText(QStringLiteral("Search options: ") + SearchOptionsText(options));
    // Hidden for the default options, so the status bar names only options that differ from them.
    m_optionsLabel->setVisible(!options.IsDefault());
}

void MainWindow::ProcessEvents()
{
    // Lets the window repaint and handle input, Cancel included, while the run runs in this same
    // call.
    QCoreApplication::processEvents();
}

bool MainWindow::AskYesNo(const QString& question, const FailedRequest& failure)
{
    // The question stays as it is; what the API said about the failure goes below it.
    return MessageBox::AskYesNo(
        this, question,
        FailureInformativeText(failure.body, QDateTime::currentDateTimeUtc(), UserTimeDisplay()));
}

void MainWindow::ShowMessage(const QString& text)
{
    MessageBox::ShowPlain(this, text);
}

// Each row added during a run also updates the progress text with the new row count.
void MainWindow::AppendRow(std::unique_ptr<VideoRecord> record)
{
    m_results->AddResultRow(std::move(record));
    m_progressLabel->setText(m_progress.Text(m_results->RowCount()));
}

void MainWindow::AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras)
{
    m_results->AddResultRow(std::move(record), std::move(extras));
    m_progressLabel->setText(m_progress.Text(m_results->RowCount()));
}

void MainWindow::KeywordStarting(qsizetype lineIndex, const QString& keyword, int32_t runningNumber)
{
    // Ignored: the progress text is based on the line index and keyword.
    Q_UNUSED(runningNumber);
    m_progress.KeywordStarting(lineIndex, keyword);
    m_progressLabel->setText(m_progress.Text(m_results->RowCount()));
    // The search request blocks without letting events through: the new keyword is painted now.
    m_progressLabel->repaint();
}

void MainWindow::ChannelsAnswered(const ChannelsAnswer& answer)
{
    // The sizes that did arrive are added even when there is a problem to report.
    m_results->AddChannelSizes(answer.sizes);
    const QString problem = ChannelSizesProblem(answer, QDateTime::currentDateTimeUtc(),
                                                UserTimeDisplay(), FailureReader::Window);
    if (problem.isEmpty())
        return;
    // One line, never a question: the run goes on without this keyword's channel sizes.
    m_noticeLabel->setText(problem);
    m_noticeLabel->setToolTip(problem);
    m_noticeLabel->show();
}
