// A 100,000-row project with 1,000-character descriptions: save, open, and both exports, each
// to or from a real file; and the floor for open, reading the same file into memory and cutting
// its lines.

#include "BenchMain.h"
#include "core/files/Exports.h"
#include "core/files/ProjectFile.h"
#include "core/table/ResultsModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Both open benchmarks compare what they read against this count.
constexpr int RowCount = 100000;

// Built once through Data(); model holds the rows the save and export benchmarks write, and
// projectFile is the saved copy the open benchmarks read.
struct Fixture
{
    QTemporaryDir dir;
    QStringList keywords;
    ResultsModel model;
    QString projectFile;

    Fixture()
    {
        // The UTF-8 bytes make "café" hold a non-ASCII character, so decoding is not pure ASCII;
        // the phrase is repeated past 1,000 characters and then cut to exactly 1,000.
        const QString words = QString::fromUtf8("caf\xC3\xA9 tutorial review guitar lesson ");
        QString description;
        while (description.size() < 1000)
            description += words;
        description.truncate(1000);
        // Fifty keywords, given to rows round robin by i % 50.
        for (int k = 0; k < 50; ++k)
            keywords.append(QString("keyword %1").arg(k));
        for (int i = 0; i < RowCount; ++i) {
            auto record = std::make_unique<VideoRecord>();
            // E.g. row 7 gets "vid000007abcde"; six-digit padding covers all 100,000 rows.
            record->id = QString("vid%1abcde").arg(i, 6, 10, QChar('0'));
            record->uploaded = "3/4/21";
            record->category = "10";
            // The ampersand, quotes and angle brackets are characters that HTML and CSV output
            // treat specially.
            record->title = QString("Guitar lesson number %1 & \"more\" <live>").arg(i);
            record->description = description;
            record->tags = "guitar, lesson, music";
            record->thumbnailWidth = "120";
            record->thumbnailHeight = "90";
            record->duration = 600;
            record->likeCount = QString::number(i * 3);
            // The largest value, 99,999 x 97 = 9,699,903, fits an int.
            record->viewCount = i * 97;
            record->commentCount = i % 1000;
            record->keyword = keywords[i % keywords.size()];
            record->totalResults = 1000000;
            record->rank = i + 1;
            model.AddResultRow(std::move(record));
        }
        projectFile = dir.filePath("project.kvo");
        // Saved here, before any timing, so every open benchmark reads the same file.
        SaveProject(keywords, model, projectFile);
    }
};

// The function-local static builds the fixture on first use, which each benchmark reaches before
// its timed loop, so building it is never timed.
Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_SaveProject(benchmark::State& state)
{
    Fixture& data = Data();
    // Every iteration overwrites the same file, and its size is read once after the loop.
    const QString fileName = data.dir.filePath("saved.kvo");
    for (auto _ : state)
        SaveProject(data.keywords, data.model, fileName);
    // Bytes per second count the last saved file's size once per iteration.
    state.SetBytesProcessed(state.iterations() * QFile(fileName).size());
}

void BM_OpenProject(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state) {
        QStringList keywords;
        // A fresh model each iteration keeps rows from piling up across iterations.
        ResultsModel model;
        LoadProject(ReadProjectFile(data.projectFile), keywords, model);
        if (model.RowCount() != RowCount)
            state.SkipWithError("rows missing");
        state.PauseTiming(); // releasing the loaded table is not part of opening
        model.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * QFile(data.projectFile).size());
}

// The first half of opening: reading, decoding and cutting the file, as Open does before it
// touches the table.
void BM_ReadProjectFile(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state) {
        // DoNotOptimize on the line count keeps the read from being dropped as unused.
        const TextLines lines = ReadProjectFile(data.projectFile);
        benchmark::DoNotOptimize(lines.Count());
    }
}

// Reading the file whole, decoding it and cutting it at CR LF: the least any open must do.
void BM_OpenFloor(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state) {
        QFile file(data.projectFile);
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        std::vector<QStringView> lines;
        for (QStringView line : QStringView(text).tokenize(u"\r\n"))
            lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
        // The check expects at least one line per row.
        if (lines.size() < size_t(RowCount))
            state.SkipWithError("lines missing");
    }
    state.SetBytesProcessed(state.iterations() * QFile(data.projectFile).size());
}

void BM_ExportToCSV(benchmark::State& state)
{
    Fixture& data = Data();
    const QString fileName = data.dir.filePath("table.csv");
    for (auto _ : state)
        ExportToCSV(data.model, fileName, ",");
    state.SetBytesProcessed(state.iterations() * QFile(fileName).size());
}

void BM_ExportToHTML(benchmark::State& state)
{
    Fixture& data = Data();
    const QString fileName = data.dir.filePath("table.html");
    for (auto _ : state)
        ExportToHTML(data.model, fileName);
    state.SetBytesProcessed(state.iterations() * QFile(fileName).size());
}

} // namespace

// Five fixed iterations each; whichever benchmark runs first pays for building the fixture,
// outside its timing.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadProjectFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportToCSV)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportToHTML)->Unit(benchmark::kMillisecond)->Iterations(5);

// The core application exists before any benchmark runs.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
