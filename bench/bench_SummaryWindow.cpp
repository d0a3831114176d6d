// The Keyword Summary window (offscreen, 940 x 780) with 500 keywords (10,000 rows) and with
// 5,000 keywords (100,000 rows): the whole window rendered, a repaint of the chart (as when the
// mouse moves over it), the chart drawn anew, and the update after one more row arrives in the
// 100,000-row table (summary, table and chart laid out anew, then painted).

#include "BenchMain.h"
#include "RealisticRows.h"
#include "gui/summary/ChartPainter.h"
#include "gui/summary/ChartWidget.h"
#include "gui/summary/SummaryWindow.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>

namespace {

struct Window
{
    ResultsModel model;
    SummaryWindow window{model};

    Window(int rows, int keywords)
    {
        QRandomGenerator random(7);
        for (int i = 0; i < rows; ++i) {
            auto record = RealisticRecord(random, i, 40);
            record->keyword = QStringLiteral("keyword %1").arg(i / (rows / keywords));
            model.AddResultRow(std::move(record));
        }
        window.SetAsOf([] { return QDate(2024, 6, 1); });
        window.resize(940, 780);
        window.show();
        QApplication::processEvents();
    }
};

Window& TheWindow(int keywords)
{
    static Window* small = new Window(10000, 500);
    static Window* large = new Window(100000, 5000);
    return keywords == 500 ? *small : *large;
}

// state.range(0): the keyword count.
void BM_RepaintWindow(benchmark::State& state)
{
    Window& window = TheWindow(int(state.range(0)));
    QImage image(window.window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        window.window.render(&image);
    state.counters["points"] = double(window.window.Chart()->Geometry().points.size());
}
BENCHMARK(BM_RepaintWindow)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RepaintChart(benchmark::State& state)
{
    Window& window = TheWindow(int(state.range(0)));
    for (auto _ : state)
        window.window.Chart()->repaint();
}
BENCHMARK(BM_RepaintChart)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The chart drawn anew, as after a change of its figures or size.
void BM_DrawChart(benchmark::State& state)
{
    Window& window = TheWindow(int(state.range(0)));
    const ChartGeometry& chart = window.window.Chart()->Geometry();
    QImage image(chart.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintChart(painter, chart);
    }
}
BENCHMARK(BM_DrawChart)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RowArrivesIn100kTable(benchmark::State& state)
{
    Window& window = TheWindow(5000);
    QRandomGenerator random(11);
    int index = window.model.RowCount();
    for (auto _ : state) {
        auto record = RealisticRecord(random, index++, 40);
        record->keyword = QStringLiteral("keyword 4999");
        window.model.AddResultRow(std::move(record));
        QApplication::processEvents();
        window.window.repaint();
    }
}
BENCHMARK(BM_RowArrivesIn100kTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    return RunBenchmarks(argc, argv);
}
