/*
 * Main window: the keyword memo, Start, Cancel and Clear, a hidden API-key editor and the results
 * table, with the day's quota in the status bar. A search runs synchronously on the GUI thread
 * inside RunAndShow, with the SearchSession given *this. The last four methods here forward to the
 * table, the event loop and the message boxes. Cancel only sets m_stopRequested. SetRunning locks
 * the inputs while a run lasts, Guarded turns thrown errors into error boxes, and ReplaceWork
 * swaps in keywords and rows from a project, the history or a resumed run.
 */
#include "uMain.h"

#include "ExportDialog.h"
#include "HistoryDialog.h"
#include "UserError.h"
#include "files/Exports.h"
#include "files/ProjectFile.h"
#include "history/HistorySettings.h"
#include "platform/FileDialog.h"
#include "platform/HttpClient.h"
#include "platform/MessageBox.h"
#include "platform/SecretStore.h"
#include "platform/Sound.h"
#include "platform/VisualStyle.h"
#include "quota/FailureWords.h"
#include "quota/QuotaMeter.h"
#include "search/KeywordList.h"
#include "summary/SummaryWindow.h"
#include "table/ResultsModel.h"
#include "table/ResultsView.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Pixel sizes of the fixed layout: the keyword panel, the status bar, and the client area before
// the menu bar is added.
constexpr int PanelHeight = 160;
constexpr int StatusBarHeight = 19;
constexpr int ClientWidth = 996;
constexpr int ClientHeight = 559;

const QString ProjectFilter = QStringLiteral("Korvelo Files (*.kvo)|*.kvo|All Files (*.*)|*.*");

// Sizes fonts in pixels rather than points, so text keeps the size the fixed geometry was laid out
// for.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false)
{
    // Where the designed fonts are missing, a metric-close sans keeps the fixed layout readable.
    static const bool substitutesRegistered = [] {
        // Runs once, through the static's initialisation at the first call; later calls skip it.
        for (const QString& designed : {QStringLiteral("Tahoma"), QStringLiteral("Trebuchet MS")})
            QFont::insertSubstitutions(designed,
                                       {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                        QStringLiteral("Helvetica")});
        return true;
    }();
    // Only the side effect of the initialisation matters; the flag is never read.
    Q_UNUSED(substitutesRegistered);
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Creates a named child at an absolute position. Nothing is put in a layout, so these geometries
// stay as set.
template <typename Widget>
Widget* Place(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    // Set on each control: the style sheet stops fonts from reaching styled children.
    widget->setFont(parent->font());
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, int left,
                         int top, int width, int height)
{
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    // A button that is not auto-default never becomes the default button when it gets focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Sets the application names, the visual style and the application font before any window exists.
void PrepareApplication(QApplication& application)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));
    ApplyVisualStyle(application, QStringLiteral("Sapphire Kamri"));
    // The application's title is its name. No display name: Qt would append it to the title of
    // every other window, the question's "Confirm" included.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvelo"));
    // Controls that the style sheet styles take the application's font, not their parent's.
    QApplication::setFont(TMain::WindowFont());
}

// Layout first, then the menu, then FormCreate, which needs both: it sizes the window from the
// menu bar's height and writes the loaded key into Edit1.
TMain::TMain(const Options& options, QWidget* parent)
    : QMainWindow(parent), m_options(options),
      // Counts come from the history file whether or not the window keeps its runs there.
      m_quota(std::make_unique<QuotaMeter>(HistoryStore::DefaultFileName()))
{
    LoadProgramResources();
    SetUpLayout();
    SetUpMenu();
    FormCreate();
}

TMain::~TMain() = default;

QFont TMain::WindowFont()
{
    return PixelFont(QStringLiteral("Tahoma"), 11);
}

// Runs handler and shows any UserError or std::exception as an error box instead of letting it
// leave a slot. UserError is caught first so its own message is used. Other exception types still
// propagate.
template <typename Handler> void TMain::Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const UserError& error) {
        MessageBox::ShowError(this, error.Message());
    } catch (const std::exception& error) {
        MessageBox::ShowError(this, QString::fromLocal8Bit(error.what()));
    }
}

void TMain::SetUpLayout()
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Korvelo"));
    setFont(WindowFont());
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/korvelo-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    panelKeys = new QWidget(client);
    panelKeys->setObjectName(QStringLiteral("panelKeys"));
    panelKeys->setFixedHeight(PanelHeight);
    panelKeys->setFont(PixelFont(QStringLiteral("Trebuchet MS"), 13));
    QPalette panelPalette = panelKeys->palette();
    panelPalette.setColor(QPalette::WindowText, Qt::black);
    panelKeys->setPalette(panelPalette);

    labelKeywords = Place<QLabel>(panelKeys, "labelKeywords", 8, 8, 142, 18);
    labelKeywords->setText(QStringLiteral("Keywords (one per line):"));

    Image1 = Place<QLabel>(panelKeys, "Image1", 24, 56, 97, 55);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/logo.png")));
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    Label1 = Place<QLabel>(panelKeys, "Label1", 19, 99, 107, 22);
    Label1->setText(QStringLiteral("Korvelo"));
    Label1->setFont(PixelFont(QStringLiteral("Trebuchet MS"), 16, true));
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label1->setPalette(navy);
    Label1->setAlignment(Qt::AlignCenter);

    mKeywords = Place<QPlainTextEdit>(panelKeys, "mKeywords", 152, 9, 340, 145);
    mKeywords->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A vertical scroll bar only; a long line scrolls with the cursor.
    mKeywords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mKeywords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mKeywords->setTabChangesFocus(true);
    mKeywords->setAccessibleName(QStringLiteral("Keywords"));
    // Each edit re-checks whether the memo holds any keyword line, which enables or disables Start
    // and Clear.
    connect(mKeywords, &QPlainTextEdit::textChanged, this,
            [this] { Guarded([this] { mKeywordsChange(); }); });

    btnSearch = PlaceButton(panelKeys, "btnSearch", QStringLiteral("Start"), 498, 65, 140, 25);
    btnCancel = PlaceButton(panelKeys, "btnCancel", QStringLiteral("Cancel"), 498, 96, 140, 25);
    btnCancel->setEnabled(false);
    btnClearAll = PlaceButton(panelKeys, "btnClearAll", QStringLiteral("Clear"), 498, 127, 140, 25);
    btSetAPIkey = PlaceButton(panelKeys, "btSetAPIkey", QStringLiteral("Set/Change API key"), 498,
                              6, 140, 25);

    Edit1 = Place<QLineEdit>(panelKeys, "Edit1", 644, 7, 325, 26);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setAccessibleName(QStringLiteral("API key"));
    // The key field and its Save and Cancel buttons stay hidden until Set/Change API key is
    // pressed.
    Edit1->hide();

    BitBtn1 = PlaceButton(panelKeys, "BitBtn1", QStringLiteral("Save"), 720, 39, 75, 33);
    BitBtn1->setIcon(QIcon(QStringLiteral(":/images/save.png")));
    BitBtn1->setIconSize(QSize(24, 24));
    BitBtn1->hide();
    BitBtn2 = PlaceButton(panelKeys, "BitBtn2", QStringLiteral("Cancel"), 833, 39, 75, 33);
    BitBtn2->setIcon(QIcon(QStringLiteral(":/images/cancel.png")));
    BitBtn2->setIconSize(QSize(18, 18));
    BitBtn2->hide();

    // Esc presses the editor's Cancel while it is shown and enabled.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (BitBtn2->isVisible() && BitBtn2->isEnabled())
            BitBtn2->click();
    });

    connect(btnSearch, &QPushButton::clicked, this, &TMain::btnSearchClick);
    connect(btnCancel, &QPushButton::clicked, this, &TMain::btnCancelClick);
    connect(btnClearAll, &QPushButton::clicked, this, &TMain::btnClearAllClick);
    connect(btSetAPIkey, &QPushButton::clicked, this, &TMain::btSetAPIkeyClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TMain::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TMain::BitBtn2Click);

    m_results = new ResultsModel(this);
    lv = new ResultsView(m_results, &m_sortState, client);
    lv->setObjectName(QStringLiteral("lv"));

    layout->addWidget(panelKeys);
    // The view takes all height left below the fixed panel.
    layout->addWidget(lv, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);
    // The day's quota counts; nothing else writes to the status bar.
    labelQuota = new QLabel(StatusBar1);
    labelQuota->setObjectName(QStringLiteral("labelQuota"));
    labelQuota->setTextFormat(Qt::PlainText);
    labelQuota->setAccessibleName(QStringLiteral("Quota today"));
    StatusBar1->addWidget(labelQuota, 1);

    // Tab order: the table first, then the panel's controls in their order.
    setTabOrder(lv, mKeywords);
    setTabOrder(mKeywords, btnSearch);
    setTabOrder(btnSearch, btnCancel);
    setTabOrder(btnCancel, btnClearAll);
    setTabOrder(btnClearAll, btSetAPIkey);
    setTabOrder(btSetAPIkey, Edit1);
    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
}

void TMain::SetUpMenu()
{
    QMenuBar* mm = menuBar();
    mm->setObjectName(QStringLiteral("mm"));
    File1 = mm->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    Open1 = File1->addAction(QStringLiteral("&Open..."), this, &TMain::Open1Click);
    Open1->setObjectName(QStringLiteral("Open1"));
    Save1 = File1->addAction(QStringLiteral("&Save..."), this, &TMain::Save1Click);
    Save1->setObjectName(QStringLiteral("Save1"));
    History1 = File1->addAction(QStringLiteral("&History..."), this, &TMain::History1Click);
    History1->setObjectName(QStringLiteral("History1"));
    File1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Export1 = File1->addMenu(QStringLiteral("&Export Results"));
    Export1->setObjectName(QStringLiteral("Export1"));
    oCSV1 = Export1->addAction(QStringLiteral("To CSV..."), this, &TMain::oCSV1Click);
    oCSV1->setObjectName(QStringLiteral("oCSV1"));
    oHTML1 = Export1->addAction(QStringLiteral("To HTML..."), this, &TMain::oHTML1Click);
    oHTML1->setObjectName(QStringLiteral("oHTML1"));
    File1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Exit1 = File1->addAction(QStringLiteral("E&xit"), this, &TMain::Exit1Click);
    Exit1->setObjectName(QStringLiteral("Exit1"));

    View1 = mm->addMenu(QStringLiteral("&View"));
    View1->setObjectName(QStringLiteral("View1"));
    Summary1 = View1->addAction(QStringLiteral("Keyword &Summary"), this, &TMain::Summary1Click);
    Summary1->setObjectName(QStringLiteral("Summary1"));
}

// Sizes the client area to its designed size plus the menu bar, centres the window on its screen's
// free area, and loads the stored API key.
void TMain::FormCreate()
{
    // The menu bar sits above the client area, as in the designed window.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    if (const QScreen* screen = this->screen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    const LoadedKey loaded = LoadApiKey();
    m_apiKey = loaded.key;
    // A load error is shown, but whatever key came back is still used. An empty one leaves the run
    // buttons disabled.
    if (!loaded.error.isEmpty())
        MessageBox::ShowError(this, loaded.error);
    Edit1->setText(m_apiKey);
}

void TMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Startup work runs only on the first show.
    if (!m_shownOnce) {
        m_shownOnce = true;
        Guarded([this] { FormShow(); });
        UpdateQuotaStatus();
    }
}

// With readHistory the meter is refreshed from the history; otherwise CountsAt uses what it
// already holds. Either way the label is rewritten and a single-shot timer is rearmed for the next
// quota-day reset.
void TMain::UpdateQuotaStatus(bool readHistory)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QuotaCounts counts =
        readHistory ? m_quota->Refresh(m_apiKey, now) : m_quota->CountsAt(m_apiKey, now);
    labelQuota->setText(QuotaStatusText(counts, ReadQuotaLimits(), now, UserTimeDisplay()));
    // A fresh day shows at its start, also while the window stands idle.
    if (!m_quotaReset) {
        // Made once and restarted on every call, so only one reset update is ever pending.
        m_quotaReset = new QTimer(this);
        m_quotaReset->setSingleShot(true);
        connect(m_quotaReset, &QTimer::timeout, this, [this] { UpdateQuotaStatus(); });
    }
    // One second past the reset, so the new day is in force when the label is redrawn. For
    // example, a reset 30 minutes away gives 1,801,000 ms.
    const qint64 untilReset = now.msecsTo(QuotaDayAt(now).resetUtc) + 1000;
    // QTimer takes an int, so the wait is capped at its largest value, about 24.8 days.
    m_quotaReset->start(int(std::min<qint64>(untilReset, std::numeric_limits<int>::max())));
}

// Returns true when the searches fit in what is left today. Otherwise it asks whether to start
// anyway, and a no returns false.
bool TMain::ConfirmSearchesLeft(int keywords)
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

// Without a key, all three run buttons are disabled and stay so, since EnableRunButtons does
// nothing then. With a key, the memo's content decides.
void TMain::FormShow()
{
    if (m_apiKey.isEmpty()) {
        btnSearch->setEnabled(false);
        btnCancel->setEnabled(false);
        btnClearAll->setEnabled(false);
        return;
    }
    mKeywordsChange();
}

void TMain::EnableRunButtons(bool enabled)
{
    if (m_apiKey.isEmpty())
        return;
    btnClearAll->setEnabled(enabled);
    btnSearch->setEnabled(enabled);
}

QStringList TMain::MemoLines() const
{
    // The document's raw text: toPlainText() would turn a no-break space into a blank. Only the
    // line breaks are turned into LF: paragraph separators, and the line separator that
    // Shift+Enter types, which the memo shows as a line break too.
    QString text = mKeywords->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return KeywordLines(text);
}

// Start and Clear are enabled when a key is set and the memo has at least one keyword line.
void TMain::mKeywordsChange()
{
    EnableRunButtons(!MemoLines().isEmpty());
}

// Locks every input that could change the keywords, the key, the project or the history while a
// run uses them, and unlocks them when running is false.
void TMain::SetRunning(bool running)
{
    m_running = running;
    btnSearch->setEnabled(!running);
    btnCancel->setEnabled(running);
    btnClearAll->setEnabled(!running);
    for (QWidget* control : {static_cast<QWidget*>(mKeywords), static_cast<QWidget*>(btSetAPIkey),
                             static_cast<QWidget*>(Edit1), static_cast<QWidget*>(BitBtn1),
                             static_cast<QWidget*>(BitBtn2)})
        control->setEnabled(!running);
    mKeywords->setReadOnly(running);
    Export1->setEnabled(!running);
    // Both the submenu and its entry in File are switched, so the entry is greyed out too.
    Export1->menuAction()->setEnabled(!running);
    Save1->setEnabled(!running);
    Open1->setEnabled(!running);
    History1->setEnabled(!running);
}

void TMain::btnSearchClick()
{
    // Events are handled during a run, so a start that arrives while one is going is ignored.
    if (m_running)
        return;
    // No here starts nothing and changes nothing.
    if (!ConfirmSearchesLeft(KeywordCount(MemoLines())))
        return;
    // The previous results and the summary's fetch day are dropped only after the quota check has
    // passed.
    m_results->Clear();
    m_summaryAsOf = QDate();
    RunAndShow([this] {
        // New runs are kept in the history only when the history settings enable it for this
        // window.
        SearchSession session = OpenSession(LoadHistorySettings().windowEnabled);
        return session.Run(MemoLines(), m_apiKey, Http(), *this, m_options.apiBase);
    });
}

// Takes up a run kept in the history. It refuses with a message when the run is gone, still going,
// or the history is unavailable. Otherwise it loads the run's keywords and rows and continues the
// run after them.
void TMain::ResumeRun(qint64 runId)
{
    if (m_running)
        return;
    // A resumed run goes on in its own record, so the history is used even where the window's
    // new runs are kept out of it.
    SearchSession session = OpenSession(true);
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
            if (const QString warning = TakeHistoryWarning(); !warning.isEmpty())
                MessageBox::ShowPlain(this, warning);
            break;
        }
        return;
    }
    const KeptRun& kept = *lookup.run;
    // Only the searches still needed from the resume point are counted against today's quota.
    if (!ConfirmSearchesLeft(SearchesNeeded(kept.keywordLines, &kept.resumePoint)))
        return;
    // The run's lines and rows so far, as Open shows a project; the run appends after them.
    ReplaceWork([&](QStringList& keywords) {
        keywords = kept.keywordLines;
        m_results->AddResultRows(kept.rows);
    });
    // Captures session and kept by reference. RunAndShow calls the lambda before it returns, so
    // both are still alive.
    RunAndShow([&]() -> RunOutcome {
        const std::optional<RunOutcome> outcome =
            session.Continue(kept, m_apiKey, Http(), *this, m_options.apiBase);
        // No outcome means the run could not be continued. The thrown UserError is shown by the
        // Guarded in RunAndShow.
        if (!outcome)
            throw UserError(QStringLiteral("Run %1 could not be taken up").arg(kept.id));
        return *outcome;
    });
}

// keepInHistory decides whether the session records its run, and retention comes from the saved
// settings. The callback refreshes the quota label from the meter without reading the history
// again.
SearchSession TMain::OpenSession(bool keepInHistory)
{
    const HistorySettings settings = LoadHistorySettings();
    SessionHistory history;
    history.enabled = keepInHistory;
    history.retentionDays = settings.retentionDays;
    return SearchSession(RunSource::Window, history, m_quota.get(),
                         [this] { UpdateQuotaStatus(false); });
}

HttpClient& TMain::Http()
{
    // Made at the first run, not at start-up; it then serves every run.
    if (!m_http)
        m_http = std::make_unique<HttpClient>(m_options.extraCaFile);
    return *m_http;
}

// Runs one search synchronously: resets the stop flag, locks the window, runs, reports the outcome
// and unlocks the window again.
void TMain::RunAndShow(const std::function<RunOutcome()>& run)
{
    mKeywords->setFocus();
    m_stopRequested = false;
    SetRunning(true);
    std::optional<RunOutcome> outcome;
    // An exception leaves outcome empty. Guarded has already shown it, so neither the failure box
    // nor the chime follows, but the window is still unlocked below.
    Guarded([&outcome, &run] { outcome = run(); });
    if (outcome && outcome->end == RunEnd::Failed)
        MessageBox::ShowError(this, outcome->message);
    // After a run that ended by an error the states are restored too, without the
    // chime.
    if (outcome && outcome->end != RunEnd::Failed)
        PlayChime();
    // A history that could not keep the run says so once per program start, after the run.
    if (const QString warning = TakeHistoryWarning(); !warning.isEmpty())
        MessageBox::ShowPlain(this, warning);
    SetRunning(false);
    // Also what other programs sent meanwhile.
    UpdateQuotaStatus();
}

// Only sets the flag. The search stops only where the running code checks it.
void TMain::btnCancelClick()
{
    m_stopRequested = true;
}

void TMain::btnClearAllClick()
{
    // Clearing fires textChanged. EnableRunButtons(false) below then leaves Start and Clear
    // disabled.
    mKeywords->clear();
    mKeywords->setFocus();
    m_results->Clear();
    m_summaryAsOf = QDate();
    EnableRunButtons(false);
}

void TMain::Exit1Click()
{
    // close() runs the close handling; quit then ends the event loop whatever other windows are
    // open.
    close();
    QCoreApplication::quit();
}

void TMain::closeEvent(QCloseEvent* event)
{
    // Asks a running search to stop before the window goes. The close is always accepted.
    FormCloseQuery();
    if (m_summaryWindow)
        m_summaryWindow->close();
    event->accept();
}

// Sets the stop flag, then handles events twice around a half-second pause so a running search can
// notice the flag.
void TMain::FormCloseQuery()
{
    m_stopRequested = true;
    QCoreApplication::processEvents();
    QThread::msleep(500);
    QCoreApplication::processEvents();
}

void TMain::ShowKeyEditor(bool shown)
{
    Edit1->setVisible(shown);
    BitBtn1->setVisible(shown);
    BitBtn2->setVisible(shown);
}

void TMain::btSetAPIkeyClick()
{
    Edit1->setText(m_apiKey);
    ShowKeyEditor(true);
}

void TMain::BitBtn1Click()
{
    Guarded([this] {
        // An empty key is refused and the editor stays open.
        if (Edit1->text().isEmpty()) {
            MessageBox::ShowPlain(this, QStringLiteral("API key can not be empty"));
            Edit1->setFocus();
            return;
        }
        m_apiKey = Edit1->text();
        // The counts are taken for the current key, so the label is redrawn as soon as the key
        // changes.
        UpdateQuotaStatus();
        SaveApiKey(m_apiKey);
        ShowKeyEditor(false);
        // FormShow re-evaluates the run buttons now that a key exists.
        FormShow();
    });
}

void TMain::BitBtn2Click()
{
    // m_apiKey is unchanged; the next opening refills the field from it.
    ShowKeyEditor(false);
    Guarded([this] { FormShow(); });
}

void TMain::Save1Click()
{
    const QString fileName = FileDialog::GetSaveFileName(this, QStringLiteral("Korvelo - Save"),
                                                         ProjectFilter, QStringLiteral("kvo"));
    if (fileName.isEmpty())
        return;
    // Saves the memo's keyword lines together with every result row.
    Guarded([&] { SaveProject(MemoLines(), *m_results, fileName); });
}

void TMain::Open1Click()
{
    const QString fileName = FileDialog::GetOpenFileName(this, QStringLiteral("Korvelo - Open"),
                                                         ProjectFilter, QStringLiteral("kvo"));
    if (fileName.isEmpty())
        return;
    Guarded([&] {
        // The file is read first: one that cannot be opened leaves the current work
        // untouched.
        const TextLines lines = ReadProjectFile(fileName);
        ReplaceWork([&](QStringList& keywords) { LoadProject(lines, keywords, *m_results); });
    });
}

void TMain::History1Click()
{
    // Zero means no run was chosen for resuming.
    qint64 resumeRun = 0;
    Guarded([this, &resumeRun] {
        HistoryDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        resumeRun = dialog.ResumeChosen();
        if (resumeRun != 0)
            return;
        // The dialog has read the run in full: the current work is replaced only now.
        const ResultsModel& rows = dialog.OpenedRows();
        ReplaceWork([&](QStringList& keywords) {
            keywords = dialog.OpenedKeywordLines();
            for (int i = 0; i < rows.RowCount(); ++i)
                m_results->AddResultRow(std::make_unique<TYouTubeItem>(*rows.Row(i).record));
        });
        // The summary counts ages to the day the rows were fetched; it recomputes after the
        // rows' change, so it sees this day.
        m_summaryAsOf = dialog.OpenedFetchDay();
    });
    // Once the dialog has let go of the history.
    if (resumeRun != 0)
        Guarded([this, resumeRun] { ResumeRun(resumeRun); });
}

// Clears the memo, the results and the fetch day, lets load fill the keyword list and the table,
// then puts the keywords in the memo.
void TMain::ReplaceWork(const std::function<void(QStringList& keywordLines)>& load)
{
    mKeywords->clear();
    m_results->Clear();
    m_summaryAsOf = QDate();
    QStringList keywords;
    try {
        load(keywords);
    } catch (...) {
        mKeywords->setPlainText(KeywordText(keywords));
        throw;
    }
    mKeywords->setPlainText(KeywordText(keywords));
    // Runs after the memo's own change handling, so Start and Clear end up enabled even when no
    // keyword line was loaded.
    EnableRunButtons(true);
}

void TMain::oCSV1Click()
{
    ExportThroughDialog(this, QStringLiteral("Korvelo - CSV Export"), ExportFormat::Csv,
                        [this](const QString& fileName) { ExportToCSV(*m_results, fileName); });
}

void TMain::oHTML1Click()
{
    ExportThroughDialog(this, QStringLiteral("Korvelo - HTML Export"), ExportFormat::Html,
                        [this](const QString& fileName) { ExportToHTML(*m_results, fileName); });
}

// The summary window is made once and reused. Its as-of date is the opened history run's fetch day
// when one was opened, and today otherwise.
void TMain::Summary1Click()
{
    if (!m_summaryWindow) {
        m_summaryWindow = new SummaryWindow(*m_results, this);
        m_summaryWindow->SetAsOf(
            [this] { return m_summaryAsOf.isValid() ? m_summaryAsOf : QDate::currentDate(); });
    }
    m_summaryWindow->show();
    m_summaryWindow->raise();
    m_summaryWindow->activateWindow();
}

void TMain::ProcessEvents()
{
    QCoreApplication::processEvents();
}

// Asks through the standard question box, with text built from the failed request's body below the
// question.
bool TMain::AskYesNo(const QString& question, const FailedRequest& failure)
{
    // The question stays as it is; what the API said about the failure goes below it.
    return MessageBox::AskYesNo(
        this, question,
        FailureInformativeText(failure.body, QDateTime::currentDateTimeUtc(), UserTimeDisplay()));
}

void TMain::ShowMessage(const QString& text)
{
    MessageBox::ShowPlain(this, text);
}

// The model takes ownership of the record.
void TMain::AppendRow(std::unique_ptr<TYouTubeItem> record)
{
    m_results->AddResultRow(std::move(record));
}
