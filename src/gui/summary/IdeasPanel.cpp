/*
 * Finds keyword ideas from the result rows and the keyword list on a pool thread and shows them in
 * a sortable, filterable table where ideas can be checked and appended to the keyword list. Each
 * change calls ScheduleRefresh, which marks the panel stale and, while the panel is visible and
 * idle, starts a single-shot timer; Refresh snapshots the rows and lines, runs FindKeywordIdeas
 * through a QPromise, and the watcher's finished handler hands the result to Show. A change during
 * a search leaves m_stale set, so the handler schedules another search; a hidden panel waits for
 * showEvent.
 */
#include "gui/summary/IdeasPanel.h"

#include "core/table/ResultsModel.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// The ranked ideas with a check box in the first column. Checks belong to the idea's text
// (case-folded), so they stay through refreshes, also when the idea leaves the list for a while
// (a new run starts with an empty table).
class IdeasTableModel : public QAbstractTableModel
{
public:
    // The value a column sorts by.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit IdeasTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // Called after every change of a check, so the panel can re-evaluate its button; may be left
    // empty.
    std::function<void()> checksChanged;

    void SetIdeas(std::vector<KeywordIdea> ideas)
    {
        // An identical list skips the model reset, which would otherwise drop the view's selection
        // and scroll position on every refresh.
        if (SameIdeas(ideas))
            return;
        beginResetModel();
        m_ideas = std::move(ideas);
        // m_cells is rebuilt row for row with m_ideas, so data() can index both by the same row.
        m_cells.clear();
        m_cells.reserve(m_ideas.size());
        m_checkedShown = 0;
        for (const KeywordIdea& idea : m_ideas) {
            m_cells.push_back(IdeaCells(idea));
            // Counts only checked keys that appear in the new list: with checks {"cat", "dog"} and
            // a list holding only "Cat", the count is 1 while "dog" stays stored.
            m_checkedShown += m_checked.contains(idea.text.toCaseFolded());
        }
        endResetModel();
    }
    const std::vector<KeywordIdea>& Ideas() const { return m_ideas; }
    // Some idea of the list is checked.
    bool HasChecked() const { return m_checkedShown > 0; }

    // Ideas come in list order, with their own spelling; checked keys whose idea is not in the
    // current list are left out. The view's filter plays no part, so hidden rows still count.
    QStringList Checked() const
    {
        QStringList checked;
        for (const KeywordIdea& idea : m_ideas) {
            if (m_checked.contains(idea.text.toCaseFolded()))
                checked.append(idea.text);
        }
        return checked;
    }
    void Uncheck(const QStringList& texts)
    {
        // remove() returns true only for a key that was stored, so the count drops once per key
        // actually removed.
        for (const QString& text : texts)
            m_checkedShown -= m_checked.remove(text.toCaseFolded()) ? 1 : 0;
        // Any row may have lost its check, so the whole text column is signalled; an empty list is
        // skipped because index(-1, ...) would be invalid.
        if (!m_ideas.empty())
            Q_EMIT dataChanged(index(0, IdeaText), index(rowCount() - 1, IdeaText),
                               {Qt::CheckStateRole});
        if (checksChanged)
            checksChanged();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_ideas.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : IdeaColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past the list give an empty value rather than reading beyond m_cells.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const KeywordIdea& idea = m_ideas[size_t(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_cells[size_t(index.row())][column];
        case Qt::CheckStateRole:
            if (column != IdeaText)
                return {};
            // The check is looked up by case-folded text, so ideas differing only in case share
            // one check.
            return m_checked.contains(idea.text.toCaseFolded()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(IsNumber(column) ? Qt::AlignRight | Qt::AlignVCenter
                                                        : Qt::AlignLeft | Qt::AlignVCenter);
        // Numeric columns sort by their numbers instead of by display strings, so 9 comes before
        // 10; text sorts case-folded.
        case SortRole:
            switch (column) {
            case IdeaVideos:
                return idea.videos;
            case IdeaKeywords:
                return idea.keywords;
            case IdeaViews:
                return idea.views;
            case IdeaText:
                return idea.text.toCaseFolded();
            default:
                return m_cells[size_t(index.row())][column];
            }
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != IdeaText || role != Qt::CheckStateRole)
            return false;
        const QString key = m_ideas[size_t(index.row())].text.toCaseFolded();
        const bool was = m_checked.contains(key);
        // Any state but Checked, PartiallyChecked included, clears the check.
        const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
        if (checked && !was) {
            m_checked.insert(key);
            ++m_checkedShown;
        } else if (!checked && was) {
            m_checked.remove(key);
            --m_checkedShown;
        }
        // Emitted even when the state did not change.
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        if (checksChanged)
            checksChanged();
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        // A check box only in the text column; the view's NoEditTriggers does not block toggling
        // it, because the delegate sets check states through setData.
        if (index.isValid() && index.column() == IdeaText)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= IdeaColumnCount)
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return IdeaColumnCaptions()[size_t(section)];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(IsNumber(section) ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

private:
    static bool IsNumber(int column)
    {
        return column == IdeaVideos || column == IdeaKeywords || column == IdeaViews;
    }

    bool SameIdeas(const std::vector<KeywordIdea>& ideas) const
    {
        // The four-iterator form of std::equal returns false for lists of different lengths; the
        // lambda compares all five fields, so any change of counts or source also resets the
        // model.
        return std::equal(ideas.begin(), ideas.end(), m_ideas.begin(), m_ideas.end(),
                          [](const KeywordIdea& a, const KeywordIdea& b) {
                              return a.text == b.text && a.videos == b.videos &&
                                     a.keywords == b.keywords && a.views == b.views &&
                                     a.source == b.source;
                          });
    }

    std::vector<KeywordIdea> m_ideas;
    std::vector<QStringList> m_cells;
    // Case-folded texts of every checked idea, including ideas no longer in the list.
    QSet<QString> m_checked;
    // How many ideas of the current list are checked; drives HasChecked without scanning.
    int m_checkedShown = 0;
};

namespace {

// The longest wait between a change and the refresh it brings.
constexpr qint64 LongestWaitMs = 2000;
// A search shorter than this shows no busy mark: it would only flicker.
constexpr int BusyDelayMs = 200;

} // namespace

IdeasPanel::IdeasPanel(const ResultsModel& results, QWidget* parent)
    : QWidget(parent), m_results(results)
{
    setObjectName(QStringLiteral("ideasPanel"));

    m_model = new IdeasTableModel(this);
    m_model->checksChanged = [this] { UpdateButton(); };
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // Filters on the idea text by case-insensitive substring: "cat" keeps "Cat videos".
    m_proxy->setFilterKeyColumn(IdeaText);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortRole(IdeasTableModel::SortRole);

    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("ideasFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter ideas"));
    m_filter->setClearButtonEnabled(true);
    // Filtering only hides rows in the view; checks on hidden rows stay in place and are still
    // added by AddToKeywords.
    connect(m_filter, &QLineEdit::textChanged, m_proxy,
            &QSortFilterProxyModel::setFilterFixedString);

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("ideasTable"));
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only; check boxes still toggle.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Rows of one height: a long list scrolls without measuring every row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Ranked order until a header is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSectionResizeMode(IdeaText, QHeaderView::Stretch);
    const QFontMetrics header(m_table->horizontalHeader()->font());
    // Each numeric column is wide enough for its caption plus 28 px, and at least 70 px (110 px
    // for views): a 50 px caption gives max(78, 70) = 78 px.
    for (int column = IdeaVideos; column < IdeaColumnCount; ++column)
        m_table->setColumnWidth(
            column, std::max(header.horizontalAdvance(IdeaColumnCaptions()[size_t(column)]) + 28,
                             column == IdeaViews ? 110 : 70));

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("ideasStatus"));
    m_status->setTextFormat(Qt::PlainText);
    // Ignored lets a long status line be clipped instead of widening the panel.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_add = new QPushButton(QStringLiteral("&Add to Keywords"));
    m_add->setObjectName(QStringLiteral("addIdeasToKeywords"));
    m_add->setAutoDefault(false);
    m_add->setToolTip(QStringLiteral("Appends the checked ideas to the keyword list as new lines"));
    connect(m_add, &QPushButton::clicked, this, &IdeasPanel::AddToKeywords);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_add);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    // Changes in one pass of the event loop cost one refresh.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &IdeasPanel::Refresh);
    m_busyTimer.setSingleShot(true);
    m_busyTimer.setInterval(BusyDelayMs);
    // When the delay runs out, the busy mark is shown only if the search is still running.
    connect(&m_busyTimer, &QTimer::timeout, this, [this] { SetBusy(m_searching); });
    connect(&m_search, &QFutureWatcher<Found>::finished, this, [this] {
        m_searching = false;
        m_busyTimer.stop();
        SetBusy(false);
        // result() is the single result the worker added before finishing.
        Show(m_search.result());
        // What changed during the search.
        if (m_stale)
            ScheduleRefresh();
    });

    // The button starts disabled because there is no append callback yet.
    UpdateButton();
}

IdeasPanel::~IdeasPanel() = default;

void IdeasPanel::SetKeywordList(std::function<QStringList()> lines,
                                std::function<void(const QStringList&)> append)
{
    m_lines = std::move(lines);
    m_append = std::move(append);
    // The lines feed the search, so a new source means new ideas.
    ScheduleRefresh();
}

void IdeasPanel::SetRunning(bool running)
{
    m_running = running;
    // While running, AddToKeywords does nothing and the button is disabled.
    UpdateButton();
}

const std::vector<KeywordIdea>& IdeasPanel::Ideas() const
{
    return m_model->Ideas();
}

QStringList IdeasPanel::CheckedIdeas() const
{
    return m_model->Checked();
}

void IdeasPanel::ScheduleRefresh()
{
    // The delay is four times the last search's cost, capped at 2000 ms: 150 ms gives 600 ms, 800
    // ms gives 2000 ms. A running timer is not restarted, so a burst of changes cannot push the
    // refresh past that wait; a hidden panel only becomes stale.
    m_stale = true;
    // A search in progress schedules the next one when it ends.
    if (isVisible() && !m_searching && !m_refreshTimer.isActive())
        m_refreshTimer.start(int(std::min(m_lastCostMs * 4, LongestWaitMs)));
}

void IdeasPanel::Refresh()
{
    // Refresh can also come straight from showEvent while a timer is pending; stopping it avoids a
    // second search.
    m_refreshTimer.stop();
    // m_stale is left as set, so the finished handler schedules the search this call could not
    // start.
    if (m_searching)
        return;
    m_stale = false;
    m_searching = true;
    // A non-positive interval shows the busy mark at once; otherwise it appears only if the search
    // outlasts the interval.
    if (m_busyTimer.interval() <= 0)
        SetBusy(true);
    else
        m_busyTimer.start();
    // The texts are shared with the table, not copied; the worker only reads them.
    std::vector<IdeaSourceRow> rows = IdeaSourceRows(m_results);
    // The lines are read here on the GUI thread; the worker only sees this snapshot and never
    // calls m_lines.
    QStringList lines = m_lines ? m_lines() : QStringList();
    // Shared: the pool copies the task.
    auto promise = std::make_shared<QPromise<Found>>();
    // The watcher is attached before the task starts, so its finished signal cannot be missed.
    m_search.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, rows = std::move(rows),
                                          lines = std::move(lines)] {
        // The future counts as finished only after finish(), with the single result added before
        // it.
        promise->start();
        QElapsedTimer clock;
        clock.start();
        Found found;
        found.ideas = FindKeywordIdeas(rows, lines);
        found.rows = qsizetype(rows.size());
        // Rows whose tags are empty count as without tags, for the status line.
        found.rowsWithoutTags = std::count_if(rows.begin(), rows.end(),
                                              [](const IdeaSourceRow& row) { return !row.tags; });
        // Measured on the worker and stored by Show; it sets the next refresh delay.
        found.costMs = clock.elapsed();
        promise->addResult(std::move(found));
        promise->finish();
    });
}

void IdeasPanel::Show(Found found)
{
    // The cost is stored first, so a refresh scheduled by this result already uses the new delay.
    m_lastCostMs = found.costMs;
    m_model->SetIdeas(std::move(found.ideas));
    QString status;
    if (found.rows == 0) {
        status = QStringLiteral("No rows yet: ideas come from the tags and titles of the "
                                "results.");
    } else {
        status =
            QStringLiteral("%1 ideas from %2 rows.").arg(m_model->Ideas().size()).arg(found.rows);
        // With 10 rows of which 3 have no tags: "N ideas from 10 rows. 3 of them have no tags
        // kept..."; with all 10 untagged, the message says no row has its tags kept.
        if (found.rowsWithoutTags == found.rows)
            status += QStringLiteral(" No row has its tags kept (read from a project file): "
                                     "only the titles count.");
        else if (found.rowsWithoutTags > 0)
            status += QStringLiteral(" %1 of them have no tags kept (read from a project file): "
                                     "only their titles count.")
                          .arg(found.rowsWithoutTags);
    }
    m_status->setText(status);
    // The new list may hold more or fewer checked ideas, so the button is re-evaluated.
    UpdateButton();
}

void IdeasPanel::AddToKeywords()
{
    // The button is already disabled in these cases; this guard also covers a direct call.
    if (m_running || !m_append)
        return;
    const QStringList checked = m_model->Checked();
    // NewKeywordLines receives the current lines and the checked ideas; the callback is called
    // only when it returns some lines.
    const QStringList added = NewKeywordLines(m_lines ? m_lines() : QStringList(), checked);
    if (!added.isEmpty())
        m_append(added);
    // Every checked idea is unchecked, including ideas that were not added.
    m_model->Uncheck(checked);
    // The keyword list has changed, which changes the ideas.
    ScheduleRefresh();
}

void IdeasPanel::SetBusy(bool busy)
{
    // BusyChanged is emitted only on a real change.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Clearing the mark leaves the text as it is; Show writes the result status right after.
    if (busy)
        m_status->setText(QStringLiteral("Finding ideas..."));
    Q_EMIT BusyChanged(busy);
}

void IdeasPanel::UpdateButton()
{
    // All three must hold: not running, a callback to append with, and a checked idea in the
    // current list.
    m_add->setEnabled(!m_running && m_append && m_model->HasChecked());
}

void IdeasPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // While hidden, changes only mark the panel stale, so a stale panel searches as soon as it is
    // shown, without the usual delay.
    if (m_stale)
        Refresh();
}
