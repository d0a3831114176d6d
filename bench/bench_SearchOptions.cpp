// A 20-keyword run of korvelo-cli against the local test server, every response held back by
// 20 ms, with one details request per keyword: 20 searches and 20 details requests. Its peer is
// one curl process sending the same 40 requests over one connection (the floor for any client:
// 40 x 20 ms = 0.8 s plus the transfers), and the same run with one details request per video
// (20 + 400 requests). Goals: per keyword at most 1.05 x the curl loop, and at least 8 x faster
// than per video.

#include "ApiResponses.h"
#include "BenchMain.h"
#include "TestHttpsServer.h"
#include "TimedProcess.h"
#include "core/search/RequestBuilding.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

constexpr int KeywordCount = 20;
constexpr int VideosPerKeyword = 20;
constexpr int DelayMs = 20;
const QByteArray ApiKey = "AIzaSyBenchmarkKey0123456789";

QList<QByteArray> IdsOf(const QString& keyword)
{
    QList<QByteArray> ids;
    for (int i = 0; i < VideosPerKeyword; ++i)
        ids.append(keyword.toLatin1() + "-v" + QByteArray::number(i));
    return ids;
}

struct Fixture
{
    TestHttpsServer server;
    QTemporaryDir dir;
    QString keywordsFile;
    QString curlConfig; // the per-keyword run's requests, as curl reads them from a file

    Fixture()
    {
        server.SetHandler([](const TestHttpsServer::Request& request) {
            const QUrl url = QUrl::fromEncoded("https://host" + request.target);
            const QUrlQuery query(url);
            TestHttpsServer::Response response = TestHttpsServer::Response::Json(
                url.path() == QLatin1String("/youtube/v3/search")
                    ? FullSearchBody(IdsOf(query.queryItemValue("q", QUrl::FullyDecoded)))
                    : FullDetailsBodyFor(query.queryItemValue("id").toLatin1()));
            response.delayMs = DelayMs;
            return response;
        });
        QByteArray keywords;
        QByteArray config;
        for (int k = 0; k < KeywordCount; ++k) {
            const QString keyword = QStringLiteral("keyword%1").arg(k);
            keywords += keyword.toLatin1() + "\n";
            QStringList ids;
            for (const QByteArray& id : IdsOf(keyword))
                ids.append(QString::fromLatin1(id));
            for (const QString& address :
                 {BuildSearchAddress(keyword, ApiKey, server.BaseAddress()),
                  BuildBatchDetailsAddress(ids, ApiKey, server.BaseAddress())})
                config += "url = \"" + address.toLatin1() + "\"\noutput = \"/dev/null\"\n";
        }
        keywordsFile = dir.filePath("keywords.txt");
        curlConfig = dir.filePath("curl.cfg");
        QFile k(keywordsFile);
        k.open(QIODevice::WriteOnly);
        k.write(keywords);
        QFile c(curlConfig);
        c.open(QIODevice::WriteOnly);
        c.write(config);
    }
};

Fixture& SharedFixture()
{
    static Fixture fixture;
    return fixture;
}

// Runs program once per iteration and reports its wall time; the counters name what it sent.
void RunTimed(benchmark::State& state, const QString& program, const QStringList& arguments,
              int expectedRequests)
{
    Fixture& fixture = SharedFixture();
    const QProcessEnvironment environment =
        CliEnvironment(fixture.server, ApiKey, fixture.dir.filePath("data"));
    for (auto _ : state) {
        fixture.server.ClearRecords();
        bool succeeded = false;
        state.SetIterationTime(
            RunTimedProcess(program, arguments, environment, fixture.dir.path(), succeeded));
        if (!succeeded)
            state.SkipWithError("the run failed");
        if (fixture.server.Requests().size() != expectedRequests)
            state.SkipWithError("not every request arrived");
        if (fixture.server.ConnectionCount() != 1)
            state.SkipWithError("more than one connection");
    }
    state.counters["requests"] = expectedRequests;
}

void CliRun(benchmark::State& state, const char* details, int expectedRequests, bool history)
{
    QStringList arguments =
        SearchRunArguments(SharedFixture().keywordsFile, QString::fromLatin1(details));
    if (!history)
        arguments.append("--no-history");
    RunTimed(state, QStringLiteral(KORVELO_CLI_PROGRAM), arguments, expectedRequests);
}

void BM_PerKeywordRun(benchmark::State& state)
{
    CliRun(state, "per-keyword", 2 * KeywordCount, true);
}

void BM_PerKeywordRunNoHistory(benchmark::State& state)
{
    CliRun(state, "per-keyword", 2 * KeywordCount, false);
}

void BM_PerVideoRun(benchmark::State& state)
{
    CliRun(state, "per-video", KeywordCount * (1 + VideosPerKeyword), true);
}

// One curl process, the per-keyword run's 40 requests in order over one connection.
void BM_CurlOneProcess(benchmark::State& state)
{
    RunTimed(state, QStringLiteral("curl"),
             {"-sS", "--fail", "--cacert", SharedFixture().server.CaFile(), "--config",
              SharedFixture().curlConfig},
             2 * KeywordCount);
}

BENCHMARK(BM_CurlOneProcess)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerKeywordRun)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerKeywordRunNoHistory)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerVideoRun)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
