#pragma once

#include "core/search/RequestBuilding.h"
#include "core/search/SearchRun.h"
#include "core/session/SearchSession.h"
#include "core/table/Sorting.h"
#include "gui/desktop/RunProgress.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>

class HttpClient;
class QuotaMeter;
class QTimer;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;
class ResultsModel;
class HelpWindow;
class ResultsView;
class SummaryWindow;

// Where the window's requests go; tests point these at a local server.
struct MainWindowOptions
{
    QString apiBase = ApiBase();
    QString extraCaFile;
};

class QApplication;

// Program start before the window: names (the application title is the name "Korvelo"), the
// visual style, the font. Titles of boxes and dialogs stay exactly as given.
void PrepareApplication(QApplication& application);

// The main window: keyword panel, results table, File menu and the command
// states.
class MainWindow : public QMainWindow, private SearchHost
{
    Q_OBJECT

public:
    using Options = MainWindowOptions;

    explicit MainWindow(const Options& options = Options(), QWidget* parent = nullptr);
    ~MainWindow() override;

    static QFont WindowFont();

    const QString& ApiKey() const { return m_apiKey; }
    bool StopRequested() const override { return m_stopRequested; }
    bool IsRunning() const { return m_running; }
    ResultsModel& Results() { return *m_results; }
    // The summary window, or null before it was first opened.
    SummaryWindow* Summary() const { return m_summaryWindow; }
    // The project file open or last saved; empty when the work is not a file's.
    const QString& ProjectFileName() const { return m_projectFile; }
    // The help window, or null before it was first opened.
    HelpWindow* Help() const { return m_helpWindow; }

public Q_SLOTS:
    void StartSearch();
    void CancelSearch();
    void ClearAll();
    void EditApiKey();
    void SaveEditedKey();
    void CancelKeyEdit();
    void OpenProject();
    void SaveProjectAs();
    void ShowHistory();
    // The schedules: listed, added from the keyword list and the search options in force,
    // removed.
    void ShowSchedules();
    void ExportResultsCsv();
    void ExportResultsHtml();
    void ExitProgram();
    // View > Keyword Summary: shows the summary window (made at the first use), also during a run.
    void ShowSummary();
    // Search > Options...: the search options dialog; what it accepts is used from the next run
    // on and remembered in the settings. Not during a run.
    void EditSearchOptions();
    void KeywordsChanged();
    // A file given on the command line or dropped on the window: a keyword list (".txt",
    // ".csv") is appended to the keyword box, anything else is opened as File > Open opens a
    // project, with its messages. Nothing during a run.
    void OpenFile(const QString& fileName);
    // Opens the project as File > Open does after its dialog; on success it becomes the window's
    // file and the first of the recent files.
    void OpenProjectFile(const QString& fileName);
    // A File > Open Recent entry: a file that is gone leaves the list, then the usual message.
    void OpenRecentFile(const QString& fileName);
    void ClearRecentFiles();
    // Help: the README at the section of that title (the top when empty).
    void ShowHelp(const QString& section = QString());
    void ShowAbout();
    // File > Settings: the settings dialog; the status bar's quota line follows what it wrote.
    void ShowSettings();

public:
    void EnableRunButtons(bool enabled);
    // The options new runs use (loaded from the settings at start).
    const SearchOptions& CurrentSearchOptions() const { return m_searchOptions; }
    // Uses these options from the next run on, remembers them and names them in the status bar.
    void SetSearchOptions(const SearchOptions& options);
    void ApplyCommandStates();
    // Goes on with a kept run that was cut off, stopped or declined (History > Resume): after
    // the searches-left question, its lines and rows so far replace the work as Open does and
    // the run continues in its own record, as korvelo-cli search --resume does.
    void ResumeRun(qint64 runId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void StopBeforeClose();
    void SetUpLayout();
    void SetUpMenu();
    void SetRunning(bool running);
    void ShowKeyEditor(bool shown);
    // The memo's lines (KeywordLines) from its text as typed, no-break spaces included.
    QStringList MemoLines() const;
    // Replaces the keyword list and the table as Open does: empties both (the summary's ages
    // count to today again), lets load append the keyword lines and the rows, shows the lines in
    // the memo (also when load fails, which then passes on) and calls EnableRunButtons(true)
    // after a load without failure.
    void ReplaceWork(const std::function<void(QStringList& keywordLines)>& load);
    // The status bar's quota line for the current key, and a new reading at the next reset.
    // readHistory: read the history's request log again (at start, a new key, a new day, a
    // run's start and end) rather than add the requests counted since.
    void UpdateQuotaStatus(bool readHistory = true);
    // Before a run that needs more searches than are left today: the Yes/No question. True to
    // go on (also when enough are left).
    bool ConfirmSearchesLeft(int searches);
    // The status bar's naming of the options in force: hidden at the defaults.
    void ShowOptionsInForce(const SearchOptions& options);
    // The session a run goes through; keepInHistory: the run is kept in the history.
    SearchSession OpenSession(bool keepInHistory);
    HttpClient& Http();
    // Runs the search over lines with the command states of a run and its progress in the status
    // bar, then shows how it ended.
    void RunAndShow(const QStringList& lines, const std::function<RunOutcome()>& run);
    // The window's file: its name in the title ("NAME.kvo - Korvelo", else "Korvelo").
    void SetProjectFile(const QString& fileName);
    void FillRecentMenu();
    // The key guidance beside Start shows while no key is stored.
    void UpdateKeyGuidance();
    // Buttons as wide as their caption needs, so that no caption is cut.
    void WidenButtonsToCaptions();
    // The local files a drag carries, or none.
    static QStringList DroppedFiles(const QMimeData* data);
    // Takes dropped files: projects open, keyword lists append when onKeywords.
    bool TakeDrop(const QMimeData* data, bool onKeywords);
    // Runs a handler; a failure that escapes it is shown in the standard error
    // box.
    template <typename Handler> void Guarded(Handler&& handler);
    // Appends lines at the end of the keyword list, as typing them would (not during a run).
    void AppendKeywordLines(const QStringList& lines);

    // SearchHost
    void ProcessEvents() override;
    bool AskYesNo(const QString& question, const FailedRequest& failure) override;
    void ShowMessage(const QString& text) override;
    void AppendRow(std::unique_ptr<VideoRecord> record) override;
    void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras) override;
    void ChannelsAnswered(const ChannelsAnswer& answer) override;
    void KeywordStarting(qsizetype lineIndex, const QString& keyword,
                         int32_t runningNumber) override;

    Options m_options;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<QuotaMeter> m_quota;
    QTimer* m_quotaReset = nullptr;
    ResultsModel* m_results = nullptr;
    SortState m_sortState;
    QString m_apiKey;
    bool m_stopRequested = false;
    bool m_running = false;
    bool m_shownOnce = false;

    QWidget* m_keywordPanel = nullptr;
    QLabel* m_keywordsLabel = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_productName = nullptr;
    QPlainTextEdit* m_keywordsEdit = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_setKeyButton = nullptr;
    QLabel* m_keyLabel = nullptr;
    QLineEdit* m_keyEdit = nullptr;
    QLabel* m_keyGuide = nullptr;
    QPushButton* m_saveKeyButton = nullptr;
    QPushButton* m_cancelKeyButton = nullptr;
    ResultsView* m_resultsView = nullptr;
    QStatusBar* m_statusLine = nullptr;
    QLabel* m_progressLabel = nullptr; // the run's progress, then how it ended
    RunProgress m_progress;
    QLabel* m_quotaLabel = nullptr;
    QLabel* m_noticeLabel = nullptr;  // the last channels request that gave no sizes
    QLabel* m_optionsLabel = nullptr; // the search options in force
    SearchOptions m_searchOptions;
    QMenu* m_fileMenu = nullptr;
    QAction* m_openAction = nullptr;
    QMenu* m_recentMenu = nullptr;
    QAction* m_settingsAction = nullptr;
    QMenu* m_helpMenu = nullptr;
    QString m_projectFile;
    HelpWindow* m_helpWindow = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_historyAction = nullptr;
    QMenu* m_exportMenu = nullptr;
    QAction* m_exportCsvAction = nullptr;
    QAction* m_exportHtmlAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_summaryAction = nullptr;
    QMenu* m_searchMenu = nullptr;
    QAction* m_searchOptionsAction = nullptr;
    SummaryWindow* m_summaryWindow = nullptr;
    // The day the summary's ages count to: the fetch day of a run opened from the history;
    // invalid (today) after Open, Clear and a new run.
    QDate m_summaryAsOf;
};
