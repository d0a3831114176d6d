/*
 * Shows one keyword's trend as a table of its points beside a chart widget. The widget lays the
 * chart out anew for its current size on every paint. Open resolves the history file, loads the
 * trend or reports why it cannot, and constructs the window. The chart widget reads the window's
 * own m_trend by reference.
 */
#include "gui/tracking/TrendWindow.h"

#include "gui/desktop/SecondaryWindow.h"

#include "core/history/HistoryStore.h"
#include "core/tracking/TrackedRun.h"
#include "core/tracking/TrendChart.h"
#include "gui/platform/MessageBox.h"
#include "gui/tracking/TrendPainter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace {

// Lays the chart out again for its size, and draws it.
class TrendChartWidget : public QWidget
{
public:
    TrendChartWidget(const KeywordTrend& trend, QWidget* parent) : QWidget(parent), m_trend(trend)
    {
        setObjectName(QStringLiteral("trendChart"));
        setAccessibleName(QStringLiteral("Trend chart"));
        setMinimumSize(420, 320);
    }

protected:
    // The layout is recomputed on every paint, so resizing the widget reflows the chart without
    // any cached geometry.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PaintTrendChart(painter, LayoutTrendChart(m_trend, QSizeF(size())));
    }

private:
    // Refers to the trend held by the TrendWindow that creates this widget.
    const KeywordTrend& m_trend;
};

} // namespace

TrendWindow::TrendWindow(KeywordTrend trend, QWidget* parent)
    : QWidget(parent, Qt::Window), m_trend(std::move(trend))
{
    setObjectName(QStringLiteral("TrendWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Korvelo - Keyword Trend: %1").arg(m_trend.keyword));

    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels(TrendCaptions(m_trend));
    // One row per trend point. The date column stays left-aligned and all others are
    // right-aligned.
    for (const TrendPoint& point : m_trend.points) {
        QList<QStandardItem*> items;
        const QStringList cells = TrendCells(point);
        for (qsizetype column = 0; column < cells.size(); ++column) {
            auto* item = new QStandardItem(cells[column]);
            item->setEditable(false);
            if (column != TrendDate)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items.append(item);
        }
        m_model->appendRow(items);
    }
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("trendTable"));
    m_table->setAccessibleName(QStringLiteral("Trend table"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths must fit the contents here, because the header length read below sizes the splitter.
    m_table->resizeColumnsToContents();

    m_chart = new TrendChartWidget(m_trend, this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_chart);
    splitter->addWidget(m_table);
    // The table shows every column whole; the chart takes the rest, at least 600 pixels.
    const int tableWidth = m_table->horizontalHeader()->length() +
                           m_table->verticalScrollBar()->sizeHint().width() +
                           2 * m_table->frameWidth();
    // For example, a 400-pixel table leaves 780 pixels for the chart and a window 1210 wide. A
    // 700-pixel table gets the 600-pixel floor and a window 1330 wide.
    const int chartWidth = std::max(600, 1180 - tableWidth);
    // Only the chart grows or shrinks when the window is resized; the table keeps its width.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({chartWidth, tableWidth});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    MakeSecondaryWindow(this, QStringLiteral("Trend"), QSize(chartWidth + tableWidth + 30, 560));
}

TrendWindow* TrendWindow::Open(QWidget* parent, const QString& keyword, const QStringList& channels,
                               const QString& historyFileName)
{
    const QString fileName =
        historyFileName.isEmpty() ? HistoryStore::DefaultFileName() : historyFileName;
    std::optional<KeywordTrend> trend;
    // A missing history file is not an error. The trend is built from an empty input and the
    // window still opens.
    if (QFileInfo::exists(fileName)) {
        HistoryStore store(fileName, 0);
        trend = LoadKeywordTrend(store, keyword, channels);
        // A file that exists but cannot be read shows the store's problem and returns nullptr, and
        // no window opens.
        if (!trend) {
            MessageBox::ShowError(parent, store.Problem());
            return nullptr;
        }
    } else {
        trend = TrendOfKeyword({}, keyword, channels);
    }
    auto* window = new TrendWindow(std::move(*trend), parent);
    window->show();
    return window;
}
