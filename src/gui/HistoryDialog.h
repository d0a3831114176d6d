#pragma once

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <memory>

class HistoryStore;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ResultsModel;
struct RunSummary;

// How a run ended, in the list's words: "Completed", "Stopped", "Ended after a failed search",
// "Failed: <message>", "Interrupted" or "Still going on".
QString RunEndText(const RunSummary& run);

// "Korvelo - History": the research history's runs, newest first, one line each: start time
// (the locale's short date and time), keywords, rows, how it ended. Open (also Enter or a
// double click) reads the chosen run in full and closes the dialog accepted; Resume, for a run
// that was interrupted, stopped or ended after a failed search, closes it accepted with that run
// to go on with (ResumeChosen); Delete (also the
// Delete key) removes it after the Yes/No question; Close and Esc close it. With two runs
// selected (Ctrl+click), Compare (also on the list's context menu) opens the "Compare Runs"
// window over them, beside the main window, and closes the dialog.
//
// It reads the file only: retention runs at program start, and a file that does not exist yet
// is not made. When the history cannot be opened or read, the list stays empty and the dialog
// says why in plain words: the store's warning, which the window then does not give again.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    // fileName: the history file; empty for HistoryStore::DefaultFileName().
    explicit HistoryDialog(QWidget* parent = nullptr, const QString& fileName = QString());
    ~HistoryDialog() override;

    // After the dialog was accepted: the opened run's keyword lines, as the run was given them,
    // and its rows in the order they arrived.
    const QStringList& OpenedKeywordLines() const { return m_keywordLines; }
    const ResultsModel& OpenedRows() const { return *m_rows; }
    // The day the opened run's rows were fetched (HistoryStore::FetchDay); invalid when the
    // history could not tell.
    const QDate& OpenedFetchDay() const { return m_fetchDay; }

    // After the dialog was accepted by Resume: the run to go on with; 0 after Open.
    qint64 ResumeChosen() const { return m_resumeRun; }

    // The chosen run's id; 0 when none is chosen.
    qint64 ChosenRun() const;
    // Makes the run with this id the chosen one; false when the list does not show it.
    bool ChooseRun(qint64 runId);

    void OpenClick();
    void ResumeClick();
    void DeleteClick();
    // With two runs selected: opens the "Compare Runs" window over them and closes the dialog.
    void CompareClick();
    // The runs selected, newest first.
    QList<qint64> SelectedRuns() const;
    // Selects these runs (the first one current); false when the list does not show one.
    bool SelectRuns(const QList<qint64>& runIds);

private:
    // Reads the list again and keeps the choice on the run with this id where it still is, else
    // on the line at row (or the last line).
    void Refresh(qint64 keepRun = 0, int row = 0);
    void ShowNote(const QString& text);
    void UpdateButtons();

    std::unique_ptr<HistoryStore> m_store;
    QString m_fileName;
    QStringList m_keywordLines;
    QDate m_fetchDay;
    qint64 m_resumeRun = 0;
    ResultsModel* m_rows = nullptr;

    QLabel* m_note = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_resume = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_close = nullptr;
};
