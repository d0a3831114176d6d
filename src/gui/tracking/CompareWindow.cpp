/*
 * Compares two tracked runs and shows the result. CompareRuns builds a RunComparison from both
 * runs and the channel ids in the field, and Recompare turns it into the notes label and two
 * QStandardItemModels: one row per keyword, and one row per video across every keyword. Each model
 * sits behind a QSortFilterProxyModel that sorts on a hidden per-cell key instead of the shown
 * text, so numbers sort as numbers. Applying channels saves them and runs Recompare again. The
 * exports and the trend window all read the last m_comparison, so they match what the tables show.
 */
#include "gui/tracking/CompareWindow.h"

#include "core/tracking/TrackingExports.h"
#include "core/tracking/TrackingSettings.h"
#include "gui/ExportDialog.h"
#include "gui/desktop/SecondaryWindow.h"
#include "gui/tracking/TrendWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// What a column sorts by: numbers as numbers, a missing one after all others.
constexpr int SortRole = Qt::UserRole + 1;
// Sort key for an absent number. It is larger than any real figure here, so ascending order puts
// missing cells last. For example, keys 3, missing and 1 sort as 1, 3, missing.
constexpr double Missing = 1e18;

// Makes one read-only cell that shows text but sorts by sortKey under SortRole. Number cells are
// right-aligned.
QStandardItem* Cell(const QString& text, const QVariant& sortKey, bool number)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(sortKey, SortRole);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// An empty optional maps to Missing, and any value maps to a double, so int and double columns
// compare alike.
template <typename T> QVariant NumberKey(const std::optional<T>& value)
{
    return value ? QVariant(double(*value)) : QVariant(Missing);
}

QTableView* NewTable(QWidget* parent, QSortFilterProxyModel* model, const QString& name)
{
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setAccessibleName(name);
    table->setModel(model);
    table->setSortingEnabled(true);
    // Clears the sort column so rows keep the model's order until a header is clicked. Without it,
    // enabling sorting would sort by whatever column the header's indicator names.
    table->sortByColumn(-1, Qt::AscendingOrder);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->horizontalHeader()->setSortIndicatorShown(true);
    return table;
}

} // namespace

// Builds the notes, the channel row, the two tables in a splitter and the export buttons, and
// wires them. A first Recompare then fills everything before the window is made a secondary
// window.
CompareWindow::CompareWindow(TrackedRun first, TrackedRun second, const QString& historyFileName,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_first(std::move(first)), m_second(std::move(second)),
      m_historyFileName(historyFileName)
{
    setObjectName(QStringLiteral("CompareWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Korvelo - Compare Runs"));

    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    m_notes->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* channelsLabel = new QLabel(QStringLiteral("Your channels:"), this);
    m_channels = new QLineEdit(LoadYourChannels().join(QStringLiteral(", ")), this);
    m_channels->setObjectName(QStringLiteral("channels"));
    m_channels->setAccessibleName(QStringLiteral("Your channels"));
    m_channels->setPlaceholderText(QStringLiteral("Channel ids, separated by commas"));
    channelsLabel->setBuddy(m_channels);
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("applyChannels"));
    auto* channelsRow = new QHBoxLayout;
    channelsRow->addWidget(channelsLabel);
    channelsRow->addWidget(m_channels, 1);
    channelsRow->addWidget(apply);

    m_keywords = new QStandardItemModel(this);
    m_videos = new QStandardItemModel(this);
    m_keywordsSorted = new QSortFilterProxyModel(this);
    m_keywordsSorted->setSourceModel(m_keywords);
    // Both proxies sort on the key each Cell stores under SortRole, not on the displayed text.
    m_keywordsSorted->setSortRole(SortRole);
    m_videosSorted = new QSortFilterProxyModel(this);
    m_videosSorted->setSourceModel(m_videos);
    m_videosSorted->setSortRole(SortRole);
    m_keywordTable = NewTable(this, m_keywordsSorted, QStringLiteral("Keywords"));
    m_videoTable = NewTable(this, m_videosSorted, QStringLiteral("Videos"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_keywordTable);
    splitter->addWidget(m_videoTable);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);

    auto* exportCsv = new QPushButton(QStringLiteral("Export &CSV..."), this);
    exportCsv->setObjectName(QStringLiteral("exportCsv"));
    auto* exportHtml = new QPushButton(QStringLiteral("Export &HTML..."), this);
    exportHtml->setObjectName(QStringLiteral("exportHtml"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(exportCsv);
    buttons->addWidget(exportHtml);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_notes);
    layout->addLayout(channelsRow);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &CompareWindow::ApplyChannelsClick);
    connect(m_channels, &QLineEdit::returnPressed, this, &CompareWindow::ApplyChannelsClick);
    connect(exportCsv, &QPushButton::clicked, this, &CompareWindow::ExportCsvClick);
    connect(exportHtml, &QPushButton::clicked, this, &CompareWindow::ExportHtmlClick);
    // Each table passes itself along, so the keyword is read from the table that was clicked.
    for (QTableView* table : {m_keywordTable, m_videoTable})
        connect(table, &QTableView::customContextMenuRequested, this,
                [this, table](const QPoint& position) { ShowContextMenu(table, position); });

    Recompare();
    MakeSecondaryWindow(this, QStringLiteral("Compare"), QSize(1200, 700));
}

// Rebuilds the comparison from both runs and the current field text, then refills the notes and
// both models from scratch. Nothing but m_comparison carries over between calls.
void CompareWindow::Recompare()
{
    m_comparison = CompareRuns(m_first, m_second, ChannelIdsOfText(m_channels->text()));
    QStringList lines{ComparisonHeading(m_comparison)};
    lines += m_comparison.Notes();
    m_notes->setText(lines.join(u'\n'));

    // clear() drops the header labels too, so they are set again on every pass.
    m_keywords->clear();
    m_keywords->setHorizontalHeaderLabels(
        QStringList(ComparisonKeywordCaptions().begin(), ComparisonKeywordCaptions().end()));
    for (const KeywordComparison& keyword : m_comparison.keywords) {
        const QStringList cells = ComparisonKeywordCells(keyword);
        // One sort key per column, in the captions' order. The keyword name sorts as text, and
        // every other column sorts by its number through NumberKey.
        const QVariant keys[] = {
            keyword.keyword,
            NumberKey(keyword.medianViewsPerDayThen),
            NumberKey(keyword.medianViewsPerDayNow),
            NumberKey(keyword.scoreThen),
            NumberKey(keyword.scoreNow),
            NumberKey(keyword.yourBestThen),
            NumberKey(keyword.yourBestNow),
        };
        QList<QStandardItem*> row;
        // cells[column] and keys[column] are read for each of the ComparisonKeywordColumnCount
        // columns, so both must list that many entries in that order. Only the name column stays
        // left-aligned.
        for (int column = 0; column < ComparisonKeywordColumnCount; ++column)
            row.append(Cell(cells[column], keys[column], column != CompareKeywordName));
        m_keywords->appendRow(row);
    }

    m_videos->clear();
    m_videos->setHorizontalHeaderLabels(
        QStringList(ComparisonVideoCaptions().begin(), ComparisonVideoCaptions().end()));
    // The videos of every keyword go into one flat table, keyword after keyword.
    for (const KeywordComparison& keyword : m_comparison.keywords) {
        for (const VideoComparison& video : keyword.videos) {
            const QStringList cells = ComparisonVideoCells(video);
            // Change sorts by its enum value, and title, channel id and link sort by their text.
            // The channel column sorts by its shown cell. Yours uses 0 before 1, so ascending
            // order puts your channels' videos first.
            const QVariant keys[] = {
                video.keyword,
                int(video.change),
                NumberKey(video.positionThen),
                NumberKey(video.positionNow),
                NumberKey(video.Moved()),
                video.title,
                cells[CompareVideoChannel],
                video.channelId,
                NumberKey(video.viewsThen),
                NumberKey(video.viewsNow),
                NumberKey(video.viewsPerDay),
                video.yours ? 0 : 1,
                cells[CompareVideoLink],
            };
            const std::optional<ChartRgb> tint = ComparisonRowTint(video);
            QList<QStandardItem*> row;
            for (int column = 0; column < ComparisonVideoColumnCount; ++column) {
                // Positions then and now, moved, and views then, now and per day are
                // right-aligned. This relies on each of those two column groups being contiguous
                // in the column enum.
                const bool number =
                    (column >= CompareVideoPositionThen && column <= CompareVideoMoved) ||
                    (column >= CompareVideoViewsThen && column <= CompareVideoViewsPerDay);
                QStandardItem* item = Cell(cells[column], keys[column], number);
                if (tint)
                    item->setBackground(QColor(tint->red, tint->green, tint->blue));
                if (video.yours) {
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                }
                row.append(item);
            }
            m_videos->appendRow(row);
        }
    }
    // Widths follow the new contents. The title column is then capped at 320 pixels so one long
    // title cannot push the other columns out of view.
    for (QTableView* table : {m_keywordTable, m_videoTable})
        table->resizeColumnsToContents();
    m_videoTable->setColumnWidth(CompareVideoTitle,
                                 qMin(m_videoTable->columnWidth(CompareVideoTitle), 320));
}

// Parses the field into ids, saves them and shows them back joined by comma and space. The
// recompare then makes the bold rows and tints follow the new list.
void CompareWindow::ApplyChannelsClick()
{
    const QStringList channels = ChannelIdsOfText(m_channels->text());
    SaveYourChannels(channels);
    m_channels->setText(channels.join(QStringLiteral(", ")));
    Recompare();
}

void CompareWindow::ExportCsvClick()
{
    // Writes m_comparison, the same comparison the tables were filled from.
    ExportThroughDialog(this, QStringLiteral("Korvelo - Comparison CSV Export"), ExportFormat::Csv,
                        [this](const QString& fileName) { ComparisonCsv(m_comparison, fileName); });
}

void CompareWindow::ExportHtmlClick()
{
    ExportThroughDialog(
        this, QStringLiteral("Korvelo - Comparison HTML Export"), ExportFormat::Html,
        [this](const QString& fileName) { ComparisonHtml(m_comparison, fileName); });
}

void CompareWindow::OpenTrend(const QString& keyword)
{
    // Passes the comparison's own channel list and the history file given at construction, so the
    // trend marks the same channels.
    TrendWindow::Open(this, keyword, m_comparison.yourChannels, m_historyFileName);
}

// The position arrives in viewport coordinates, which is what indexAt and the viewport's
// mapToGlobal expect. A click outside any row shows no menu.
void CompareWindow::ShowContextMenu(QTableView* table, const QPoint& position)
{
    const QModelIndex index = table->indexAt(position);
    if (!index.isValid())
        return;
    // Column 0 holds the keyword in both tables. The sibling is taken on the proxy index, so the
    // row read is the one shown under the cursor after sorting.
    const QString keyword = index.siblingAtColumn(0).data().toString();
    QMenu menu(this);
    menu.addAction(QStringLiteral("Keyword &Trend"), this, [this, keyword] { OpenTrend(keyword); });
    menu.exec(table->viewport()->mapToGlobal(position));
}
