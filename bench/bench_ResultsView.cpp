// Painting a full screen of the 100,000-row table (996 x 380, offscreen): a repaint where it
// stands, a repaint after scrolling to another place, and rendering into a pixmap.

#include "BenchMain.h"
#include "RealisticRows.h"
#include "core/table/Sorting.h"
#include "gui/table/ResultsView.h"

#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QScrollBar>

namespace {

constexpr int RowCount = 100000;

struct Screen
{
    ResultsModel model;
    SortState sortState;
    ResultsView view{&model, &sortState};

    Screen()
    {
        FillRealistic(model, RowCount, 40);
        view.resize(996, 380);
        view.show();
        QApplication::processEvents();
    }
};

Screen& TheScreen()
{
    static Screen* screen = new Screen;
    return *screen;
}

void BM_Repaint(benchmark::State& state)
{
    Screen& screen = TheScreen();
    for (auto _ : state)
        screen.view.viewport()->repaint();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_ScrollAndRepaint(benchmark::State& state)
{
    Screen& screen = TheScreen();
    QScrollBar* bar = screen.view.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(int((step++ * 7919LL) % (bar->maximum() + 1)));
        screen.view.viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAndRepaint)->Unit(benchmark::kMillisecond);

void BM_RenderToPixmap(benchmark::State& state)
{
    Screen& screen = TheScreen();
    QPixmap pixmap(screen.view.size());
    for (auto _ : state)
        screen.view.render(&pixmap);
}
BENCHMARK(BM_RenderToPixmap)->Unit(benchmark::kMillisecond);

// A header click with the view attached: sorting plus the view's own update.
void BM_HeaderClickWithView(benchmark::State& state)
{
    Screen& screen = TheScreen();
    for (auto _ : state) {
        screen.view.SortByColumn(ColumnViews);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_HeaderClickWithView)->Unit(benchmark::kMillisecond)->Iterations(6);

// Appending 100,000 rows one by one to a table on screen, as opening a large project does.
void BM_AppendWithView(benchmark::State& state)
{
    for (auto _ : state) {
        ResultsModel model;
        SortState sortState;
        ResultsView view(&model, &sortState);
        view.resize(996, 380);
        view.show();
        FillRealistic(model, RowCount, 40);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AppendWithView)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    return RunBenchmarks(argc, argv);
}
