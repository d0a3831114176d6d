/*
 * Builds the Keyword Summary window and keeps it in step with a ResultsModel. The window holds a
 * SummaryTableModel table, a ChartWidget, two export buttons and an IdeasPanel tab. Signals from
 * the results only mark the summary stale, and start a zero-interval single-shot timer if the
 * window is visible. Refresh then recomputes the summaries, fills the chart, status line and
 * table, and reselects the keyword that was selected. Table selection and chart clicks drive each
 * other through summary indexes that the model maps to rows. Geometry and splitter state are read
 * in the constructor and written on every hide.
 */
#include "gui/summary/SummaryWindow.h"

#include "gui/ExportDialog.h"
#include "gui/desktop/FrozenColumnTableView.h"
#include "gui/desktop/SecondaryWindow.h"

#include "core/UserError.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"
#include "core/table/ResultsModel.h"
#include "core/tracking/TrackingSettings.h"
#include "gui/platform/FileDialog.h"
#include "gui/platform/MessageBox.h"
#include "gui/summary/ChartWidget.h"
#include "gui/summary/IdeasPanel.h"
#include "gui/summary/SummaryTableModel.h"
#include "gui/tracking/TrendWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QSettings WindowSettings()
{
    // Each call opens a QSettings on the same organisation and application names, so the
    // constructor and SaveGeometry read and write the same store.
    return QSettings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
}

const QString GeometryKey = QStringLiteral("SummaryWindow/Geometry");
const QString SplitterKey = QStringLiteral("SummaryWindow/Splitter");

} // namespace

SummaryWindow::SummaryWindow(const ResultsModel& results, QWidget* parent)
    : QWidget(parent, Qt::Window), m_results(results), m_asOf([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("SummaryWindow"));
    setWindowTitle(QStringLiteral("Keyword Summary"));

    // The model is parented to the window. The view, chart and labels get their parents when they
    // are added to the splitter and layouts below.
    m_model = new SummaryTableModel(this);
    // The keyword stays in view while the figures scroll sideways.
    m_table = new FrozenColumnTableView;
    m_table->setObjectName(QStringLiteral("summaryTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Table order until a header is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The keyword's trend over the kept runs.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint& position) {
        // The keyword is read from the clicked row's keyword column whichever cell was
        // right-clicked. A click below the last row shows no menu.
        const QModelIndex index = m_table->indexAt(position);
        if (!index.isValid())
            return;
        const QString keyword = index.siblingAtColumn(SummaryKeyword).data().toString();
        QMenu menu(this);
        menu.addAction(QStringLiteral("Keyword &Trend"), this,
                       [this, keyword] { OpenTrend(keyword); });
        menu.exec(m_table->viewport()->mapToGlobal(position));
    });
    // Wide enough for each caption and the sort arrow; the keyword column for a few words. All
    // thirteen fit side by side in a window 1,270 pixels wide.
    const QFontMetrics header(m_table->horizontalHeader()->font());
    // The keyword column is a fixed 160 pixels. Each other column is its caption's width in the
    // header font plus 22 pixels for padding and the sort arrow.
    for (int column = 0; column < SummaryColumnCount; ++column)
        m_table->setColumnWidth(
            column, column == SummaryKeyword
                        ? 160
                        : header.horizontalAdvance(SummaryColumnCaptions()[size_t(column)]) + 22);

    m_chart = new ChartWidget;

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("summarySplitter"));
    m_splitter->addWidget(m_table);
    m_splitter->addWidget(m_chart);
    // Extra height is shared 2 to 3 between table and chart. The sizes set here are overridden by
    // any saved splitter state restored at the end of the constructor. Neither pane can be dragged
    // to nothing.
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setSizes({300, 460});
    m_splitter->setChildrenCollapsible(false);

    m_exportCsv = new QPushButton(QStringLiteral("Export &CSV..."));
    m_exportCsv->setObjectName(QStringLiteral("exportSummaryCsv"));
    m_exportCsv->setAutoDefault(false);
    m_exportHtml = new QPushButton(QStringLiteral("Export &HTML..."));
    m_exportHtml->setObjectName(QStringLiteral("exportSummaryHtml"));
    m_exportHtml->setAutoDefault(false);
    m_hoverLine = new QLabel;
    m_hoverLine->setObjectName(QStringLiteral("summaryHoverLine"));
    // Plain text, so a keyword that looks like markup shows as typed.
    m_hoverLine->setTextFormat(Qt::PlainText);
    // An ignored horizontal policy lets a long hover line be clipped instead of widening the
    // window.
    m_hoverLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_hoverLine, 1);
    buttons->addWidget(m_exportCsv);
    buttons->addWidget(m_exportHtml);

    // Says how many videos the figures leave out for their upload date; hidden when none.
    m_statusLine = new QLabel;
    m_statusLine->setObjectName(QStringLiteral("summaryStatusLine"));
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setWordWrap(true);
    m_statusLine->hide();

    auto* summaryPage = new QWidget;
    auto* summaryLayout = new QVBoxLayout(summaryPage);
    summaryLayout->addWidget(m_splitter, 1);
    summaryLayout->addWidget(m_statusLine);
    summaryLayout->addLayout(buttons);

    // The panel reads the same results, but it refreshes on its own, through the connections to
    // IdeasPanel::ScheduleRefresh below.
    m_ideas = new IdeasPanel(m_results);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("summaryTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(summaryPage, QStringLiteral("Summary"));
    m_tabs->addTab(m_ideas, QStringLiteral("Ideas"));
    // The busy mark: the refresh icon on the tab while the ideas are being found.
    connect(m_ideas, &IdeasPanel::BusyChanged, this, [this](bool busy) {
        // The tab is looked up by widget each time. Busy sets the reload icon and tooltip, and not
        // busy clears both.
        const int tab = m_tabs->indexOf(m_ideas);
        m_tabs->setTabIcon(tab, busy ? style()->standardIcon(QStyle::SP_BrowserReload) : QIcon());
        m_tabs->setTabToolTip(tab, busy ? QStringLiteral("Finding ideas...") : QString());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(m_tabs, 1);

    connect(m_exportCsv, &QPushButton::clicked, this, &SummaryWindow::ExportCsvClick);
    connect(m_exportHtml, &QPushButton::clicked, this, &SummaryWindow::ExportHtmlClick);
    connect(m_chart, &ChartWidget::PointClicked, this, &SummaryWindow::SelectSummary);
    connect(m_chart, &ChartWidget::PointHovered, this, [this](int summaryIndex) {
        // Any index outside the current summaries clears the line, such as -1 when no point is
        // under the mouse.
        const bool known = summaryIndex >= 0 && summaryIndex < int(Summaries().size());
        m_hoverLine->setText(known ? SummaryRowLine(Summaries()[size_t(summaryIndex)]) : QString());
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Single selection, so only the first selected row counts. Its row maps through
        // SummaryOfRow to the summary index the chart uses, and -1 clears the chart's selection.
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        m_chart->SetSelected(rows.isEmpty() ? -1 : m_model->SummaryOfRow(rows.first().row()));
    });

    // Every kind of change to the results only schedules a refresh, so a burst of signals costs
    // one Refresh. A sort of the results (layoutChanged) refreshes the summary too.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_results, signal, this, &SummaryWindow::ScheduleRefresh);
    connect(&m_results, &QAbstractItemModel::modelReset, this, &SummaryWindow::ScheduleRefresh);
    connect(&m_results, &QAbstractItemModel::layoutChanged, this, &SummaryWindow::ScheduleRefresh);
    connect(&m_results, &QAbstractItemModel::dataChanged, this, &SummaryWindow::ScheduleRefresh);
    // A keyword's channel sizes arrive after its rows.
    connect(&m_results, &ResultsModel::ChannelSizesAdded, this, &SummaryWindow::ScheduleRefresh);
    // The ideas do not depend on the rows' order: a sort leaves them as they are.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_results, signal, m_ideas, &IdeasPanel::ScheduleRefresh);
    connect(&m_results, &QAbstractItemModel::modelReset, m_ideas, &IdeasPanel::ScheduleRefresh);
    connect(&m_results, &QAbstractItemModel::dataChanged, m_ideas, &IdeasPanel::ScheduleRefresh);

    // Many rows arriving in one pass of the event loop cost one summary.
    m_refreshTimer.setSingleShot(true);
    // Interval 0 fires at the next pass of the event loop, after the signals already queued in
    // this one.
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SummaryWindow::Refresh);

    const QSettings settings = WindowSettings();
    // restoreGeometry fails when nothing is stored yet, and the window then starts at 940 by 780.
    if (!restoreGeometry(settings.value(GeometryKey).toByteArray()))
        resize(940, 780);
    AddCloseShortcuts(this);
    // 940 x 780 is taller than a laptop's screen: the window shrinks to fit, the chart first.
    FitWhenShown(this);
    FitToScreen(this);
    // Done last so a saved splitter state wins over the setSizes above. With no stored state
    // restoreState fails and those sizes stay.
    m_splitter->restoreState(settings.value(SplitterKey).toByteArray());
}

SummaryWindow::~SummaryWindow() = default;

void SummaryWindow::SetAsOf(std::function<QDate()> asOf)
{
    m_asOf = std::move(asOf);
    // Ages depend on the date, so the summary is stale once the date source changes.
    ScheduleRefresh();
}

void SummaryWindow::SetKeywordList(std::function<QStringList()> lines,
                                   std::function<void(const QStringList&)> append)
{
    m_ideas->SetKeywordList(std::move(lines), std::move(append));
}

void SummaryWindow::SetRunning(bool running)
{
    m_ideas->SetRunning(running);
}

void SummaryWindow::KeywordsChanged()
{
    m_ideas->ScheduleRefresh();
}

const std::vector<KeywordSummary>& SummaryWindow::Summaries() const
{
    return m_model->Summaries();
}

void SummaryWindow::ScheduleRefresh()
{
    // Always marks the summary stale, but only a visible window starts the timer; a hidden one
    // catches up in showEvent. A timer already running is not restarted, so many calls in one pass
    // give one Refresh.
    m_stale = true;
    if (isVisible() && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void SummaryWindow::Refresh()
{
    // A direct call, from an export or a test, cancels a pending timer, so the same results are
    // not summarized twice.
    m_refreshTimer.stop();
    m_stale = false;
    // The selection follows its keyword through the new summary.
    QString selectedKeyword;
    // The selection is kept by keyword because summary indexes change when the summaries are
    // rebuilt.
    const int selected = m_chart->Selected();
    if (selected >= 0 && selected < int(Summaries().size()))
        selectedKeyword = Summaries()[size_t(selected)].keyword;

    std::vector<KeywordSummary> summaries = SummarizeKeywords(m_results, m_asOf());
    int reselect = -1;
    // Takes the first summary with the same keyword. If the keyword is gone, reselect stays -1 and
    // nothing is selected.
    if (selected >= 0) {
        for (size_t i = 0; i < summaries.size(); ++i) {
            if (summaries[i].keyword == selectedKeyword) {
                reselect = int(i);
                break;
            }
        }
    }
    const QString note = UndatedVideosNote(UndatedVideoCount(summaries));
    m_statusLine->setText(note);
    m_statusLine->setVisible(!note.isEmpty());
    // The chart gets its summaries before they are moved into the model. Chart selection and hover
    // line are cleared, and the model reset clears the table's selection, so only the kept keyword
    // is selected again.
    m_chart->SetSummaries(summaries);
    m_chart->SetSelected(-1);
    m_hoverLine->clear();
    m_model->SetSummaries(std::move(summaries));
    if (reselect >= 0)
        SelectSummary(reselect);
}

void SummaryWindow::SelectSummary(int summaryIndex)
{
    // The summary index is mapped to its row under the current sort. An index with no row (-1
    // included) changes nothing.
    const int row = m_model->RowOfSummary(summaryIndex);
    if (row < 0)
        return;
    m_table->selectRow(row);
    // The current index sits in the keyword column, and scrollTo brings the row into view in a
    // long table.
    m_table->setCurrentIndex(m_model->index(row, SummaryKeyword));
    m_table->scrollTo(m_model->index(row, SummaryKeyword));
    m_chart->SetSelected(summaryIndex);
}

void SummaryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Recomputes only if something changed while the window was hidden, or if it was never
    // computed (m_stale starts true).
    if (m_stale)
        Refresh();
}

void SummaryWindow::hideEvent(QHideEvent* event)
{
    // Saved on every hide, closing included, so size, place and splitter survive without a close
    // handler.
    SaveGeometry();
    QWidget::hideEvent(event);
}

void SummaryWindow::SaveGeometry()
{
    QSettings settings = WindowSettings();
    settings.setValue(GeometryKey, saveGeometry());
    settings.setValue(SplitterKey, m_splitter->saveState());
}

void SummaryWindow::ExportCsvClick()
{
    ExportThroughDialog(this, QStringLiteral("Korvelo - Summary CSV Export"), ExportFormat::Csv,
                        [this](const QString& fileName) {
                            // A change whose timer has not fired yet is summarized first, so the
                            // file follows the current results and not the figures still on
                            // screen.
                            if (m_stale)
                                Refresh();
                            SummaryCsv(Summaries(), fileName);
                        });
}

void SummaryWindow::ExportHtmlClick()
{
    ExportThroughDialog(this, QStringLiteral("Korvelo - Summary HTML Export"), ExportFormat::Html,
                        [this](const QString& fileName) {
                            if (m_stale)
                                Refresh();
                            // The HTML's chart is laid out at DefaultChartSize, not at the
                            // widget's size, and its ages count to m_asOf.
                            SummaryHtml(Summaries(), LayoutChart(Summaries(), DefaultChartSize),
                                        m_asOf(), fileName);
                        });
}

void SummaryWindow::OpenTrend(const QString& keyword)
{
    // Your channels are read from the settings each time a trend opens.
    TrendWindow::Open(this, keyword, LoadYourChannels());
}
