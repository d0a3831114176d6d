#pragma once

#include "search/RequestBuilding.h"
#include "search/SearchRun.h"
#include "session/SearchSession.h"
#include "table/Sorting.h"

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
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;
class ResultsModel;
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
class TMain : public QMainWindow, private SearchHost
{
    Q_OBJECT

public:
    using Options = MainWindowOptions;

    explicit TMain(const Options& options = Options(), QWidget* parent = nullptr);
    ~TMain() override;

    // Tahoma, 11 pixels high.
    static QFont WindowFont();

    const QString& ApiKey() const { return m_apiKey; }
    bool StopRequested() const override { return m_stopRequested; }
    bool IsRunning() const { return m_running; }
    ResultsModel& Results() { return *m_results; }
    // The summary window, or null before it was first opened.
    SummaryWindow* Summary() const { return m_summaryWindow; }

public Q_SLOTS:
    void btnSearchClick();
    void btnCancelClick();
    void btnClearAllClick();
    void btSetAPIkeyClick();
    void BitBtn1Click();
    void BitBtn2Click();
    void Open1Click();
    void Save1Click();
    void History1Click();
    void oCSV1Click();
    void oHTML1Click();
    void Exit1Click();
    // View > Keyword Summary: shows the summary window (made at the first use), also during a run.
    void Summary1Click();
    void mKeywordsChange();

public:
    void EnableRunButtons(bool enabled);
    void FormShow();
    // Goes on with a kept run that was cut off, stopped or declined (History > Resume): after
    // the searches-left question, its lines and rows so far replace the work as Open does and
    // the run continues in its own record, as korvelo-cli search --resume does.
    void ResumeRun(qint64 runId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormCloseQuery();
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
    // The session a run goes through; keepInHistory: the run is kept in the history.
    SearchSession OpenSession(bool keepInHistory);
    HttpClient& Http();
    // Runs the search with the command states of a run, then shows how it ended.
    void RunAndShow(const std::function<RunOutcome()>& run);
    // Runs a handler; a failure that escapes it is shown in the standard error
    // box.
    template <typename Handler> void Guarded(Handler&& handler);

    // SearchHost
    void ProcessEvents() override;
    bool AskYesNo(const QString& question, const FailedRequest& failure) override;
    void ShowMessage(const QString& text) override;
    void AppendRow(std::unique_ptr<TYouTubeItem> record) override;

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

    QWidget* panelKeys = nullptr;
    QLabel* labelKeywords = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* mKeywords = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClearAll = nullptr;
    QPushButton* btSetAPIkey = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    ResultsView* lv = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* labelQuota = nullptr;
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* History1 = nullptr;
    QMenu* Export1 = nullptr;
    QAction* oCSV1 = nullptr;
    QAction* oHTML1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* View1 = nullptr;
    QAction* Summary1 = nullptr;
    SummaryWindow* m_summaryWindow = nullptr;
    // The day the summary's ages count to: the fetch day of a run opened from the history;
    // invalid (today) after Open, Clear and a new run.
    QDate m_summaryAsOf;
};
