// Keyword ideas: 100,000 rows over 5,000 keywords, titles of about 8 words and about 10 tags a
// row, the words of a keyword's videos drawn mostly from that keyword's topic (as real results
// share their words), one video in ten found under two keywords; the same rows without tags, as
// read from a project file; 10,000 such rows over 500 keywords; and the CSV of the ideas.
//
// Targets, with tags: 10,000 rows under 150 ms; 100,000 rows under 1.5 s; the process that holds
// 100,000 rows and finds their ideas once under 200 MB at its peak (BM_IdeasFirstCall's
// "peak MB", the rows included).
//
// The window computes the ideas again and again as rows arrive: those calls are timed for two
// seconds each after a second of warming up, in a process that has made them before. The first
// call in a process (korvelo-cli ideas, or the window's first) also takes the memory it needs
// from the system for the first time: BM_IdeasFirstCall times it in a fresh process each time.

#include "BenchMain.h"
#include "core/ideas/IdeasExports.h"
#include "core/ideas/KeywordIdeas.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// A made-up word of two to four syllables.
QString MadeUpWord(QRandomGenerator& random)
{
    static const char* const syllables[] = {"ka",  "lo", "mi", "ra",  "tu", "ven", "so",  "pel",
                                            "dor", "fi", "ne", "gra", "bo", "ste", "qui", "man"};
    QString word;
    const int count = 2 + int(random.bounded(3));
    for (int s = 0; s < count; ++s)
        word += QLatin1String(syllables[random.bounded(16)]);
    return word;
}

// Letter case as titles use it: mostly as is, often capitalised, sometimes all capitals.
QString Cased(QRandomGenerator& random, const QString& word)
{
    const quint32 pick = random.bounded(10);
    if (pick < 5)
        return word;
    if (pick < 9)
        return word.left(1).toUpper() + word.mid(1);
    return word.toUpper();
}

std::vector<IdeaSourceRow> MakeRows(int count, int keywordCount)
{
    QRandomGenerator random(11);
    QStringList vocabulary;
    for (int i = 0; i < 20000; ++i)
        vocabulary.append(MadeUpWord(random));
    static const QStringList common{
        "how",      "to",    "the",      "best",      "for",   "and",  "of", "in",  "2024", "top",
        "10",       "easy",  "tutorial", "review",    "guide", "with", "my", "new", "full", "live",
        "official", "video", "don't",    "beginners", "tips",  "vs",   "de", "la",  "und",  "die"};
    static const QStringList separators{" ", " ", " ", " ", " ", " ", " | ", " - ", ": ", ", "};

    std::vector<IdeaSourceRow> rows;
    rows.reserve(size_t(count));
    const int perKeyword = count / keywordCount;
    for (int k = 0; k < keywordCount; ++k) {
        // The keyword's topic: a few words its videos keep using, and its pool of tags.
        QStringList topic;
        for (int t = 0; t < 6; ++t)
            topic.append(vocabulary[int(random.bounded(vocabulary.size()))]);
        const QString keyword = topic[0] + u' ' + topic[1];
        QStringList tagPool;
        for (int t = 0; t < 30; ++t) {
            QString tag = topic[int(random.bounded(6))];
            const int extra = int(random.bounded(3));
            for (int w = 0; w < extra; ++w)
                tag += u' ' + (random.bounded(2) ? topic[int(random.bounded(6))]
                                                 : vocabulary[int(random.bounded(2000))]);
            tagPool.append(tag);
        }
        for (int v = 0; v < perKeyword; ++v) {
            IdeaSourceRow row;
            const int index = int(rows.size());
            // One video in ten was already found under an earlier keyword.
            row.videoId = index > 1000 && random.bounded(10) == 0
                              ? rows[size_t(random.bounded(index))].videoId
                              : QStringLiteral("vid%1").arg(index, 8, 10, QLatin1Char('0'));
            row.keyword = keyword;
            row.views = qint64(random.bounded(1000)) * qint64(random.bounded(1000000));
            const int words = 6 + int(random.bounded(5));
            QString title;
            for (int w = 0; w < words; ++w) {
                if (w)
                    title += separators[int(random.bounded(separators.size()))];
                const quint32 pick = random.bounded(10);
                const QString& word = pick < 4 ? topic[int(random.bounded(6))]
                                      : pick < 7
                                          ? common[int(random.bounded(common.size()))]
                                          : vocabulary[int(random.bounded(vocabulary.size()))];
                title += Cased(random, word);
            }
            row.title = title;
            QStringList tags;
            const int tagCount = 7 + int(random.bounded(7));
            for (int t = 0; t < tagCount; ++t) {
                QString tag = random.bounded(5)
                                  ? tagPool[int(random.bounded(tagPool.size()))]
                                  : vocabulary[int(random.bounded(vocabulary.size()))];
                tags.append(random.bounded(4) ? tag : Cased(random, tag));
            }
            row.tags = tags;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

constexpr int RowCount = 100000;
constexpr int KeywordCount = 5000;

const std::vector<IdeaSourceRow>& Rows(bool withTags)
{
    static const std::vector<IdeaSourceRow> tagged = MakeRows(RowCount, KeywordCount);
    static const std::vector<IdeaSourceRow> untagged = [] {
        std::vector<IdeaSourceRow> rows = tagged;
        for (IdeaSourceRow& row : rows)
            row.tags.reset();
        return rows;
    }();
    return withTags ? tagged : untagged;
}

QStringList KeywordLines(const std::vector<IdeaSourceRow>& rows)
{
    QStringList lines;
    for (size_t i = 0; i < rows.size(); i += 20)
        lines.append(rows[i].keyword);
    return lines;
}

// state.range(0): 1 with tags; state.range(1): top N (0 for all).
void BM_Ideas100kRows5kKeywords(benchmark::State& state)
{
    const std::vector<IdeaSourceRow>& rows = Rows(state.range(0) == 1);
    const QStringList lines = KeywordLines(rows);
    IdeaOptions options;
    options.top = int(state.range(1));
    size_t count = 0;
    for (auto _ : state) {
        const std::vector<KeywordIdea> ideas = FindKeywordIdeas(rows, lines, options);
        count = ideas.size();
        benchmark::DoNotOptimize(ideas.data());
    }
    if (count == 0)
        state.SkipWithError("no ideas");
    state.counters["ideas"] = double(count);
    state.SetLabel(state.range(0) == 1 ? "titles and tags" : "titles only");
}
// 10,000 rows with tags, all ideas.
void BM_Ideas10kRows(benchmark::State& state)
{
    static const std::vector<IdeaSourceRow> rows = MakeRows(10000, 500);
    const QStringList lines = KeywordLines(rows);
    size_t count = 0;
    for (auto _ : state) {
        const std::vector<KeywordIdea> ideas = FindKeywordIdeas(rows, lines);
        count = ideas.size();
        benchmark::DoNotOptimize(ideas.data());
    }
    if (count == 0)
        state.SkipWithError("no ideas");
    state.counters["ideas"] = double(count);
}
BENCHMARK(BM_Ideas10kRows)
    ->MinWarmUpTime(0.5)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Ideas100kRows5kKeywords)
    ->Args({1, 0})
    ->Args({1, 100})
    ->Args({0, 0})
    ->MinWarmUpTime(1.0)
    ->MinTime(2.0)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr const char* FirstCallArgument = "--first-call";

// The process's peak resident memory so far, in megabytes; 0 where unknown.
double PeakMegabytes()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
#else
    return 0;
#endif
}

// In a process of its own: the rows (with tags only), then one timed call; prints its
// milliseconds, the number of ideas and the process's peak memory in megabytes.
int TimeFirstCall()
{
    const std::vector<IdeaSourceRow> rows = MakeRows(RowCount, KeywordCount);
    const QStringList lines = KeywordLines(rows);
    QElapsedTimer timer;
    timer.start();
    const std::vector<KeywordIdea> ideas = FindKeywordIdeas(rows, lines);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.3f %zu %.1f\n", ms, ideas.size(), PeakMegabytes());
    return 0;
}

// The titles-and-tags case, all ideas, as the first call of a fresh process.
void BM_IdeasFirstCall(benchmark::State& state)
{
    double peak = 0;
    for (auto _ : state) {
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(FirstCallArgument)});
        process.waitForFinished(-1);
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        if (process.exitCode() != 0 || figures.size() != 3 || figures[1].toInt() == 0) {
            state.SkipWithError("the timed process failed");
            return;
        }
        state.SetIterationTime(figures[0].toDouble() / 1e3);
        peak = std::max(peak, figures[2].toDouble());
    }
    state.counters["peak MB"] = peak;
}
BENCHMARK(BM_IdeasFirstCall)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

void BM_IdeasCsv(benchmark::State& state)
{
    const std::vector<KeywordIdea> ideas = FindKeywordIdeas(Rows(true), {});
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        IdeasCsv(ideas, buffer, QStringLiteral(","));
        benchmark::DoNotOptimize(buffer.data().constData());
    }
    state.counters["ideas"] = double(ideas.size());
}
BENCHMARK(BM_IdeasCsv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], FirstCallArgument) == 0)
        return TimeFirstCall();
    return RunBenchmarks(argc, argv);
}
