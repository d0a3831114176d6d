// A 50-keyword run of korvelo-cli against the local test server, every response held back by
// 20 ms: 50 searches and 1,000 details requests, so the floor is 1,050 x 20 ms = 21 s. The run
// keeps its history as by default, and once more with --no-history.
//
// Its peer is one curl process sending the same requests over one connection (it only fetches;
// it reads no response), with details per video (1,050 requests) and per keyword (50 searches and
// 50 details requests). Goal: the run at most 1.10 x that curl process, both ways (vs_curl). The
// plain curl command line once per request, as a shell script would do it, is shown too.

#include "ApiResponses.h"
#include "BenchMain.h"
#include "TestHttpsServer.h"
#include "TimedProcess.h"
#include "core/platform/HttpClient.h"
#include "core/search/RequestBuilding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

namespace {

constexpr int KeywordCount = 50;
constexpr int VideosPerKeyword = 20;
constexpr int DelayMs = 20;
constexpr int RequestCount = KeywordCount * (1 + VideosPerKeyword);
constexpr double FloorSeconds = RequestCount * DelayMs / 1000.0;
const QByteArray ApiKey = "AIzaSyBenchmarkKey0123456789";

// The full search response for one keyword: its videos are "<keyword>-v0" to "-v19".
QByteArray SearchBodyOf(const QString& keyword)
{
    QList<QByteArray> ids;
    for (int i = 0; i < VideosPerKeyword; ++i)
        ids.append(keyword.toLatin1() + "-v" + QByteArray::number(i));
    return FullSearchBody(ids);
}

struct Fixture
{
    TestHttpsServer server;
    QTemporaryDir dir;
    QString keywordsFile;
    QString urlsFile;
    // The run's requests as one curl process reads them from a file: details per video, per
    // keyword.
    QString perVideoCurlConfig;
    QString perKeywordCurlConfig;

    explicit Fixture(int delayMs)
    {
        server.SetHandler([delayMs](const TestHttpsServer::Request& request) {
            const QUrl url = QUrl::fromEncoded("https://host" + request.target);
            const QUrlQuery query(url);
            TestHttpsServer::Response response;
            if (url.path() == QLatin1String("/youtube/v3/search"))
                response = TestHttpsServer::Response::Json(
                    SearchBodyOf(query.queryItemValue("q", QUrl::FullyDecoded)));
            else if (const QByteArray ids = query.queryItemValue("id").toLatin1();
                     ids.contains(','))
                response = TestHttpsServer::Response::Json(FullDetailsBodyFor(ids));
            else
                response = TestHttpsServer::Response::Json(FullDetailsBody(ids));
            response.delayMs = delayMs;
            return response;
        });

        QByteArray keywords;
        QByteArray urls;
        QByteArray perKeyword;
        const auto curlEntry = [](const QString& address) {
            return "url = \"" + address.toLatin1() + "\"\noutput = \"/dev/null\"\n";
        };
        for (int k = 0; k < KeywordCount; ++k) {
            const QString keyword = QStringLiteral("keyword%1").arg(k);
            keywords += keyword.toLatin1() + "\n";
            const QString search = BuildSearchAddress(keyword, ApiKey, server.BaseAddress());
            urls += search.toLatin1() + "\n";
            perKeyword += curlEntry(search);
            QStringList ids;
            for (int i = 0; i < VideosPerKeyword; ++i) {
                ids.append(keyword + "-v" + QString::number(i));
                urls +=
                    BuildDetailsAddress(ids.last(), ApiKey, server.BaseAddress()).toLatin1() + "\n";
            }
            perKeyword += curlEntry(BuildBatchDetailsAddress(ids, ApiKey, server.BaseAddress()));
        }
        QByteArray perVideo;
        for (const QByteArray& url : urls.trimmed().split('\n'))
            perVideo += curlEntry(QString::fromLatin1(url));
        keywordsFile = Write("keywords.txt", keywords);
        urlsFile = Write("urls.txt", urls);
        perVideoCurlConfig = Write("per-video.cfg", perVideo);
        perKeywordCurlConfig = Write("per-keyword.cfg", perKeyword);
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString fileName = dir.filePath(name);
        QFile file(fileName);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return fileName;
    }
};

// The program under test: the build's own, or another build of it named by KORVELO_BENCH_CLI (to
// compare two builds on the same fixture).
QString CliProgram()
{
    return qEnvironmentVariable("KORVELO_BENCH_CLI", QStringLiteral(KORVELO_CLI_PROGRAM));
}

Fixture& SharedFixture(int delayMs = DelayMs)
{
    static Fixture delayed(DelayMs);
    static Fixture immediate(0);
    return delayMs == 0 ? immediate : delayed;
}

void ReportAgainstFloor(benchmark::State& state, double seconds)
{
    state.counters["floor_s"] = FloorSeconds;
    state.counters["over_floor_pct"] = (seconds - FloorSeconds) / FloorSeconds * 100.0;
}

void RunTimed(benchmark::State& state, Fixture& fixture, const QString& program,
              const QStringList& arguments, const QProcessEnvironment& environment,
              int expectedRequests, bool againstFloor = true)
{
    for (auto _ : state) {
        fixture.server.ClearRecords();
        bool succeeded = false;
        const double seconds =
            RunTimedProcess(program, arguments, environment, fixture.dir.path(), succeeded);
        state.SetIterationTime(seconds);
        if (againstFloor)
            ReportAgainstFloor(state, seconds);
        if (!succeeded)
            state.SkipWithError("the run failed");
        if (fixture.server.Requests().size() != expectedRequests)
            state.SkipWithError("not every request arrived");
    }
    state.counters["requests"] = expectedRequests;
}

// The run keeps its history (the default) in a data folder of the fixture's own, or not at all
// (--no-history).
void CliSearchRun(benchmark::State& state, int delayMs, bool history = true)
{
    Fixture& fixture = SharedFixture(delayMs);
    const QProcessEnvironment environment =
        CliEnvironment(fixture.server, ApiKey, fixture.dir.filePath("data"));
    QStringList arguments = {
        "search",  "--keywords", fixture.keywordsFile, "--output",     "run.kvo", "--output",
        "run.csv", "--output",   "run.html",           "--on-failure", "stop"};
    if (!history)
        arguments.append("--no-history");
    RunTimed(state, fixture, CliProgram(), arguments, environment, RequestCount, delayMs > 0);
}

void BM_CliSearchRun(benchmark::State& state)
{
    CliSearchRun(state, DelayMs);
}

void BM_CliSearchRunNoHistory(benchmark::State& state)
{
    CliSearchRun(state, DelayMs, false);
}

// The same run without the server's delay: what the program itself costs, with the server on
// the same machine.
void BM_CliSearchRunWithoutDelay(benchmark::State& state)
{
    CliSearchRun(state, 0);
}

void BM_CliSearchRunWithoutDelayNoHistory(benchmark::State& state)
{
    CliSearchRun(state, 0, false);
}

// The same 1,050 requests from one HttpClient in this process, reading nothing: the part of the
// excess over the floor that the client, the server and the machine's scheduling cause alone.
void BM_HttpClientLoop(benchmark::State& state)
{
    Fixture& fixture = SharedFixture();
    QFile file(fixture.urlsFile);
    file.open(QIODevice::ReadOnly);
    const QList<QByteArray> urls = file.readAll().trimmed().split('\n');
    for (auto _ : state) {
        HttpClient client(fixture.server.CaFile());
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray& url : urls) {
            if (client.Get(QString::fromLatin1(url)).status != 200)
                state.SkipWithError("a request failed");
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ReportAgainstFloor(state, seconds);
    }
}

void BM_CurlProcessPerRequest(benchmark::State& state)
{
    Fixture& fixture = SharedFixture();
    const QString script = QStringLiteral(
        "while IFS= read -r url; do curl -sS --fail --cacert \"$1\" -o /dev/null \"$url\" || "
        "exit 1; done < \"$2\"");
    RunTimed(state, fixture, QStringLiteral("bash"),
             {"-c", script, "curl-loop", fixture.server.CaFile(), fixture.urlsFile},
             QProcessEnvironment::systemEnvironment(), RequestCount);
}

// The run against one curl process sending its requests over one connection, each timed in the
// same iteration so that both see the same load on the machine. Argument 0: details per video;
// 1: per keyword. The iteration's time is the run's.
void BM_RunAgainstCurl(benchmark::State& state)
{
    const bool perKeyword = state.range(0) == 1;
    Fixture& fixture = SharedFixture();
    const QProcessEnvironment environment =
        CliEnvironment(fixture.server, ApiKey, fixture.dir.filePath("data"));
    const QStringList run =
        SearchRunArguments(fixture.keywordsFile, perKeyword ? QStringLiteral("per-keyword")
                                                            : QStringLiteral("per-video"));
    const QStringList curl = {
        "-sS",      "--fail",
        "--cacert", fixture.server.CaFile(),
        "--config", perKeyword ? fixture.perKeywordCurlConfig : fixture.perVideoCurlConfig};
    const int requests = perKeyword ? 2 * KeywordCount : RequestCount;
    // Each on one connection, every request arrived, and no failure.
    const auto timed = [&](const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& with) {
        fixture.server.ClearRecords();
        bool succeeded = false;
        const double seconds =
            RunTimedProcess(program, arguments, with, fixture.dir.path(), succeeded);
        if (!succeeded || fixture.server.Requests().size() != requests ||
            fixture.server.ConnectionCount() != 1)
            state.SkipWithError("a request failed or went over another connection");
        return seconds;
    };
    for (auto _ : state) {
        const double curlSeconds =
            timed(QStringLiteral("curl"), curl, QProcessEnvironment::systemEnvironment());
        const double runSeconds = timed(CliProgram(), run, environment);
        state.SetIterationTime(runSeconds);
        state.counters["curl_s"] = curlSeconds;
        state.counters["vs_curl"] = runSeconds / curlSeconds;
    }
    state.counters["requests"] = requests;
}

BENCHMARK(BM_RunAgainstCurl)
    ->ArgName("per_keyword")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CliSearchRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CliSearchRunNoHistory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CliSearchRunWithoutDelay)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliSearchRunWithoutDelayNoHistory)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpClientLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CurlProcessPerRequest)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
