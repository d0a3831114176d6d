/*
 * Lists the runs kept in the history store and lets the user open, resume, delete or compare them.
 * The constructor builds the list and buttons, opens a HistoryStore only if the file exists, and
 * calls Refresh. Refresh reloads every run, shows a note for a store problem or an empty history,
 * and restores the current row. UpdateButtons enables each button from the current item and the
 * selection, using the run id and resumable flag kept in the first column's item data. Open and
 * Resume leave their results in members and accept the dialog, while Compare opens a CompareWindow
 * beside the parent and rejects.
 */
#include "gui/HistoryDialog.h"

#include "gui/desktop/SecondaryWindow.h"

#include "core/history/HistoryStore.h"
#include "core/table/ResultsModel.h"
#include "core/tracking/TrackedRun.h"
#include "gui/platform/MessageBox.h"
#include "gui/tracking/CompareWindow.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values follow the order of the header labels set in the constructor.
enum Column
{
    ColumnStarted,
    ColumnKeywords,
    ColumnRows,
    ColumnEnd,
};

// Both values are stored on the Started column of each item.
constexpr int RunIdRole = Qt::UserRole;
constexpr int ResumableRole = Qt::UserRole + 1;

// A run cut off, stopped or ended after a failed search can go on where it ended.
bool IsResumable(RunState state)
{
    return state == RunState::Interrupted || state == RunState::Stopped ||
           state == RunState::Declined;
}
// Keeps the question short when a run has many keywords.
constexpr int QuestionKeywordsLength = 80;

QString KeywordsText(const RunSummary& run)
{
    const QStringList keywords = run.Keywords();
    // A run without keywords shows a placeholder instead of an empty cell.
    return keywords.isEmpty() ? QStringLiteral("No keywords") : keywords.join(QLatin1String(", "));
}

QString Shortened(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    // The result holds length characters, the last being the ellipsis; 100 characters with length
    // 80 give 79 plus the ellipsis.
    return text.left(length - 1) + QChar(0x2026);
}

} // namespace

QString RunEndText(const RunSummary& run)
{
    switch (run.state) {
    case RunState::Running:
        return QStringLiteral("Still going on");
    case RunState::Completed:
        return QStringLiteral("Completed");
    case RunState::Stopped:
        return QStringLiteral("Stopped");
    case RunState::Declined:
        return QStringLiteral("Ended after a failed search");
    case RunState::Failed:
        return run.message.isEmpty() ? QStringLiteral("Failed")
                                     : QStringLiteral("Failed: %1").arg(run.message);
    case RunState::Interrupted:
        return QStringLiteral("Interrupted");
    }
    // Reached only for a state outside the enumeration.
    return QString();
}

HistoryDialog::HistoryDialog(QWidget* parent, const QString& fileName)
    : QDialog(parent), m_fileName(fileName.isEmpty() ? HistoryStore::DefaultFileName() : fileName),
      m_rows(new ResultsModel(this))
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("Korvelo - History"));

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    // The note can be selected, so a problem text can be copied.
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->hide();

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("runs"));
    m_list->setAccessibleName(QStringLiteral("Runs"));
    m_list->setAccessibleDescription(
        QStringLiteral("The searches kept in the research history, newest first"));
    m_list->setHeaderLabels({QStringLiteral("Started"), QStringLiteral("Keywords"),
                             QStringLiteral("Rows"), QStringLiteral("How it ended")});
    m_list->headerItem()->setTextAlignment(ColumnRows, Qt::AlignRight | Qt::AlignVCenter);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    // Extended selection lets two runs be picked for Compare, while Open, Resume and Delete act on
    // the current item only.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = m_list->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(ColumnStarted, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColumnKeywords, QHeaderView::Stretch);
    header->setSectionResizeMode(ColumnRows, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColumnEnd, QHeaderView::Interactive);
    // With stretchLastSection off, Keywords takes the spare width and the last column starts at
    // 190 pixels.
    header->resizeSection(ColumnEnd, 190);

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("open"));
    m_open->setAccessibleName(QStringLiteral("Open run"));
    m_open->setDefault(true);
    m_resume = buttons->addButton(QStringLiteral("&Resume"), QDialogButtonBox::ActionRole);
    m_resume->setObjectName(QStringLiteral("resume"));
    m_resume->setAccessibleName(QStringLiteral("Resume run"));
    m_resume->setToolTip(
        QStringLiteral("Go on with this run where it ended, without sending a search twice"));
    // The other buttons are not auto-default, so focusing one of them does not take Enter away
    // from Open.
    m_resume->setAutoDefault(false);
    m_delete = buttons->addButton(QStringLiteral("&Delete"), QDialogButtonBox::DestructiveRole);
    m_delete->setObjectName(QStringLiteral("delete"));
    m_delete->setAccessibleName(QStringLiteral("Delete run"));
    m_delete->setAutoDefault(false);
    m_compare = buttons->addButton(QStringLiteral("&Compare"), QDialogButtonBox::ActionRole);
    m_compare->setObjectName(QStringLiteral("compare"));
    m_compare->setAccessibleName(QStringLiteral("Compare runs"));
    m_compare->setToolTip(QStringLiteral("Select two runs to see what moved between them"));
    m_compare->setAutoDefault(false);
    m_close = buttons->addButton(QStringLiteral("C&lose"), QDialogButtonBox::RejectRole);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setAccessibleName(QStringLiteral("Close history"));
    m_close->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    // Enter reaches the default button (Open): the list passes it on.
    connect(m_open, &QPushButton::clicked, this, &HistoryDialog::OpenClick);
    connect(m_resume, &QPushButton::clicked, this, &HistoryDialog::ResumeClick);
    connect(m_delete, &QPushButton::clicked, this, &HistoryDialog::DeleteClick);
    // Only rejected is connected: Open's accept role does not close the dialog by itself, because
    // OpenClick accepts only after a successful load.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &HistoryDialog::OpenClick);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &HistoryDialog::UpdateButtons);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &HistoryDialog::UpdateButtons);
    connect(m_compare, &QPushButton::clicked, this, &HistoryDialog::CompareClick);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu(this);
        QAction* compare =
            menu.addAction(QStringLiteral("&Compare"), this, &HistoryDialog::CompareClick);
        // The menu entry follows the Compare button's enabled state.
        compare->setEnabled(m_compare->isEnabled());
        menu.exec(m_list->viewport()->mapToGlobal(position));
    });
    auto* deleteKey = new QShortcut(QKeySequence(Qt::Key_Delete), m_list);
    // The Delete key acts only while the list has focus.
    deleteKey->setContext(Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &HistoryDialog::DeleteClick);

    MakeSecondaryWindow(this, QStringLiteral("History"), QSize(720, 400));

    // Without the file, m_store stays null, so the dialog creates no history and Open, Delete and
    // Compare return at once.
    if (QFileInfo::exists(m_fileName))
        m_store = std::make_unique<HistoryStore>(m_fileName, 0);
    Refresh();
    if (m_list->topLevelItemCount() > 0)
        m_list->setFocus();
    else
        m_close->setFocus();
}

HistoryDialog::~HistoryDialog() = default;

qint64 HistoryDialog::ChosenRun() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    // 0 means no run is current; every caller treats it so.
    return item ? item->data(ColumnStarted, RunIdRole).toLongLong() : 0;
}

bool HistoryDialog::ChooseRun(qint64 runId)
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        // A linear search over the rows; the first item with the id becomes current.
        if (item->data(ColumnStarted, RunIdRole).toLongLong() == runId) {
            m_list->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void HistoryDialog::Refresh(qint64 keepRun, int row)
{
    QList<RunSummary> runs;
    if (m_store)
        runs = m_store->ListRuns();

    // The problem note takes priority over the empty-history note.
    if (m_store && !m_store->Problem().isEmpty()) {
        // A damaged file moved aside leaves the store open, on a fresh file.
        ShowNote(m_store->IsOpen()
                     ? m_store->Problem()
                     : QStringLiteral("The history cannot be shown.\n") + m_store->Problem());
        // Told here: the window does not tell it again after the next run.
        TakeHistoryWarning();
    } else if (runs.isEmpty()) {
        ShowNote(QStringLiteral("The history holds no runs yet."));
    } else {
        ShowNote(QString());
    }

    // Clearing drops the current item and the selection, which are restored below.
    m_list->clear();
    const QLocale locale = QLocale::system();
    for (const RunSummary& run : runs) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setData(ColumnStarted, RunIdRole, run.id);
        item->setData(ColumnStarted, ResumableRole, IsResumable(run.state));
        item->setText(ColumnStarted,
                      locale.toString(run.startedUtc.toLocalTime(), QLocale::ShortFormat));
        item->setToolTip(ColumnStarted, run.source == RunSource::Window
                                            ? QStringLiteral("Searched in the window")
                                            : QStringLiteral("Searched on the command line"));
        item->setText(ColumnKeywords, KeywordsText(run));
        item->setToolTip(ColumnKeywords, run.Keywords().join(QLatin1Char('\n')));
        item->setText(ColumnRows, locale.toString(run.rowCount));
        item->setTextAlignment(ColumnRows, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(ColumnEnd, RunEndText(run));
        item->setToolTip(ColumnEnd, RunEndText(run));
    }

    // A found keepRun becomes current; otherwise the row at the old index, clamped to the last
    // row, is chosen. Deleting row 4 of 5 leaves 4 rows and selects row 3.
    if (!(keepRun != 0 && ChooseRun(keepRun)) && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(
            m_list->topLevelItem(std::min(row, m_list->topLevelItemCount() - 1)));
    UpdateButtons();
}

void HistoryDialog::ShowNote(const QString& text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void HistoryDialog::UpdateButtons()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    const bool chosen = item != nullptr;
    m_open->setEnabled(chosen);
    m_resume->setEnabled(chosen && item->data(ColumnStarted, ResumableRole).toBool());
    m_delete->setEnabled(chosen);
    // Compare needs an open store and exactly two selected rows.
    m_compare->setEnabled(m_store && SelectedRuns().size() == 2);
}

QList<qint64> HistoryDialog::SelectedRuns() const
{
    QList<qint64> runs;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        // Ids are collected in list order, so the upper selected row comes first.
        if (item->isSelected())
            runs.append(item->data(ColumnStarted, RunIdRole).toLongLong());
    }
    return runs;
}

bool HistoryDialog::SelectRuns(const QList<qint64>& runIds)
{
    m_list->clearSelection();
    int found = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (!runIds.contains(item->data(ColumnStarted, RunIdRole).toLongLong()))
            continue;
        // The first match becomes current and is added to the selection without clearing it. found
        // counts the matches, so the result is false when any id is missing, and also when runIds
        // repeats an id.
        if (found++ == 0)
            m_list->setCurrentItem(item, 0, QItemSelectionModel::Select);
        item->setSelected(true);
    }
    return found == runIds.size();
}

void HistoryDialog::CompareClick()
{
    const QList<qint64> runs = SelectedRuns();
    if (runs.size() != 2 || !m_store)
        return;
    std::optional<TrackedRun> first = LoadTrackedRun(*m_store, runs[0]);
    std::optional<TrackedRun> second = LoadTrackedRun(*m_store, runs[1]);
    if (!first || !second) {
        // A message is shown only when the store is still open; otherwise Refresh's note gives the
        // reason.
        if (m_store->IsOpen())
            MessageBox::ShowPlain(this, QStringLiteral("This run is no longer in the history."));
        Refresh();
        return;
    }
    // Beside the main window, which it outlives the dialog with.
    auto* window =
        new CompareWindow(std::move(*first), std::move(*second), m_fileName, parentWidget());
    window->show();
    reject();
}

void HistoryDialog::OpenClick()
{
    const qint64 runId = ChosenRun();
    if (runId == 0 || !m_store)
        return;
    // The row is kept so that a failed load can put the selection back near the same place.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // The outputs are cleared before loading, so a failed load leaves them empty.
    m_keywordLines.clear();
    m_rows->Clear();
    if (const std::optional<LoadedRun> loaded = m_store->LoadRun(runId)) {
        m_keywordLines = loaded->keywordLines;
        m_rows->AddChannelSizes(loaded->channelSizes);
        m_rows->AddResultRows(loaded->rows, loaded->extras);
        // The fetch day is read only after LoadRun has found the run.
        m_fetchDay = m_store->FetchDay(runId);
        accept();
        return;
    }
    // Deleted meanwhile, or the history failed (the note then says why).
    if (m_store->IsOpen())
        MessageBox::ShowPlain(this, QStringLiteral("This run is no longer in the history."));
    Refresh(0, row);
}

void HistoryDialog::ResumeClick()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->data(ColumnStarted, ResumableRole).toBool())
        return;
    // The caller reads m_resumeRun after accept; nothing is loaded here.
    m_resumeRun = ChosenRun();
    accept();
}

void HistoryDialog::DeleteClick()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !m_store)
        return;
    const qint64 runId = ChosenRun();
    const int row = m_list->indexOfTopLevelItem(item);
    // The question repeats the row's displayed texts, with the keywords shortened to
    // QuestionKeywordsLength.
    const QString question =
        QStringLiteral("Delete the run started %1 from the history?\nKeywords: %2\nRows: %3")
            .arg(item->text(ColumnStarted),
                 Shortened(item->text(ColumnKeywords), QuestionKeywordsLength),
                 item->text(ColumnRows));
    if (!MessageBox::AskYesNo(this, question))
        return;
    if (m_store->DeleteRun(runId) == DeleteResult::Running) {
        MessageBox::ShowPlain(
            this, QStringLiteral("This run is still going on. It can be deleted once it ends."));
        // A running run is kept, so it is chosen again by its id.
        Refresh(runId, row);
        return;
    }
    // Deleted, gone already, or the history failed (the note then says why).
    Refresh(0, row);
}
