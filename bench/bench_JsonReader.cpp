// The JSON reader against nlohmann::json::parse on the same bytes (target: at most 1.5 times its
// time), and the short-date reading that sorting does once per row and comparison.

#include "ApiResponses.h"
#include "core/platform/JsonReader.h"
#include "core/platform/LocaleFacts.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QDate>
#include <QLocale>

#include <vector>

namespace {

// Returns 0's search body or, for any other value, the details body; both are built once through
// function-local statics, so every iteration and both parsers read the same bytes.
const QByteArray& Body(int which)
{
    // Twenty ids such as "vid0xYz12" to "vid19xYz12" give a search response of 20 items.
    static const QByteArray search = [] {
        QList<QByteArray> ids;
        for (int i = 0; i < 20; ++i)
            ids.append("vid" + QByteArray::number(i) + "xYz12");
        return FullSearchBody(ids);
    }();
    static const QByteArray details = FullDetailsBody("vid1xYz12");
    return which == 0 ? search : details;
}

void ParseJsonReader(benchmark::State& state)
{
    const QByteArray& body = Body(int(state.range(0)));
    // ParseJson sets this through the pointer on each parse, and it is checked only after the
    // loop, so the check reflects the last parse.
    bool complete = false;
    for (auto _ : state) {
        JsonValue root = ParseJson(body, &complete);
        benchmark::DoNotOptimize(root);
    }
    if (!complete)
        state.SkipWithError("body not read in full");
    // Bytes are iterations times the body size, so throughput lines up directly with
    // ParseNlohmannDom on the same Arg.
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.SetLabel(state.range(0) == 0 ? "search response" : "details response");
}

void ParseNlohmannDom(benchmark::State& state)
{
    const QByteArray& body = Body(int(state.range(0)));
    for (auto _ : state) {
        nlohmann::json root =
            nlohmann::json::parse(body.constData(), body.constData() + body.size());
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
    state.SetLabel(state.range(0) == 0 ? "search response" : "details response");
}

// Reads 100,000 Uploaded cells, each once, as one sort pass does.
void ReadShortDates(benchmark::State& state)
{
    const char* const locales[] = {"en_US", "de_DE", "en_GB", "ja_JP", "C"};
    // DenseRange(0, 4) picks one of the five locales, and the default is set before the cells are
    // written, so writing and reading both happen under it.
    QLocale::setDefault(QLocale(QString::fromLatin1(locales[state.range(0)])));
    std::vector<QString> cells;
    cells.reserve(100000);
    const QDate first(2005, 4, 23);
    // Dates cycle every 7,000 days from 2005-04-23, so the 100,000 cells repeat each text about 14
    // times.
    for (int i = 0; i < 100000; ++i)
        cells.push_back(ShortDateText(first.addDays(i % 7000)));
    // One unreadable cell means exactly 99,999 reads must succeed, which the check after the loop
    // depends on.
    cells[17] = QStringLiteral("not a date");
    int read = 0;
    for (auto _ : state) {
        read = 0;
        QDateTime value;
        for (const QString& cell : cells)
            read += ReadShortDateTime(cell, value) ? 1 : 0;
        // value holds the last date read; passing it here keeps the reading loop from being
        // optimised away.
        benchmark::DoNotOptimize(value);
    }
    if (read != 99999)
        state.SkipWithError("dates not read back");
    state.SetLabel(locales[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
}

} // namespace

// Arg 0 is the search response and Arg 1 the details response, for both parsers.
BENCHMARK(ParseJsonReader)->Arg(0)->Arg(1);
BENCHMARK(ParseNlohmannDom)->Arg(0)->Arg(1);
BENCHMARK(ReadShortDates)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
