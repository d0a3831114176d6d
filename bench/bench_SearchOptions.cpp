// A 20-keyword run of korvelo-cli against the local test server, every response held back by
// 20 ms, with one details request per keyword: 20 searches and 20 details requests. Its peer is
// one curl process sending the same 40 requests over one connection (the floor for any client:
// 40 x 20 ms = 0.8 s plus the transfers), and the same run with one details request per video
// (20 + 400 requests). Goals: per keyword at most 1.05 x the curl loop, and at least 8 x faster
// than per video.
// Deeper: the same 20 keywords at 100 results each (--results 100), one details request per
// keyword: 2 search pages and 2 details requests a keyword, 80 requests. Its peer is one curl
// process sending the same 80 requests over one connection. Goal: at most 1.10 x.

#include "ApiResponses.h"
#include "BenchMain.h"
#include "TestHttpsServer.h"
#include "TimedProcess.h"
#include "core/search/RequestBuilding.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>

namespace {

constexpr int KeywordCount = 20;
constexpr int VideosPerKeyword = 20;
constexpr int DeeperVideosPerKeyword = 100;
constexpr int PageSize = 50;
constexpr int DelayMs = 20;
const QByteArray ApiKey = "AIzaSyBenchmarkKey0123456789";

// A keyword's videos from the first of a page on: "<keyword>-v<first>" and on.
QList<QByteArray> IdsOf(const QString& keyword, int count = VideosPerKeyword, int first = 0)
{
    QList<QByteArray> ids;
    for (int i = first; i < first + count; ++i)
        ids.append(keyword.toLatin1() + "-v" + QByteArray::number(i));
    return ids;
}

// The page a search asks for: the first, or the one its token names ("P50": from video 50).
// Pages of up to 50 out of results videos, each but the last with the next one's token.
QByteArray SearchPageOf(const QUrlQuery& query, int results)
{
    const QString keyword = query.queryItemValue("q", QUrl::FullyDecoded);
    const int first = query.queryItemValue("pageToken").mid(1).toInt();
    const int count = std::min(query.queryItemValue("maxResults").toInt(), results - first);
    QByteArray body = FullSearchBody(IdsOf(keyword, count, first));
    if (first + count < results)
        body.insert(1, R"("nextPageToken":"P)" + QByteArray::number(first + count) + R"(",)");
    return body;
}

// A details response with one full video per id asked for.
QByteArray DetailsOf(const QString& ids)
{
    QByteArray items;
    int count = 0;
    for (const QString& id : ids.split(QLatin1Char(','))) {
        const QByteArray one = FullDetailsBody(id.toLatin1());
        // The one video between "items":[ and the closing ]}.
        const qsizetype begin = one.indexOf("\"items\":[") + 9;
        const qsizetype end = one.lastIndexOf(']');
        items += (count++ ? "," : "") + one.mid(begin, end - begin);
    }
    return R"({"kind":"youtube#videoListResponse","pageInfo":{"totalResults":)" +
           QByteArray::number(count) + R"(,"resultsPerPage":)" + QByteArray::number(count) +
           R"(},"items":[)" + items + "]}";
}

struct Fixture
{
    TestHttpsServer server;
    QTemporaryDir dir;
    QString keywordsFile;
    QString curlConfig; // the per-keyword run's requests, as curl reads them from a file

    // results: per keyword, in pages of up to 50.
    explicit Fixture(int results)
    {
        server.SetHandler([results](const TestHttpsServer::Request& request) {
            const QUrl url = QUrl::fromEncoded("https://host" + request.target);
            const QUrlQuery query(url);
            TestHttpsServer::Response response =
                TestHttpsServer::Response::Json(url.path() == QLatin1String("/youtube/v3/search")
                                                    ? SearchPageOf(query, results)
                                                    : DetailsOf(query.queryItemValue("id")));
            response.delayMs = DelayMs;
            return response;
        });
        SearchOptions options;
        options.results = results;
        options.details = DetailsRequests::PerKeyword;
        QByteArray keywords;
        QByteArray config;
        for (int k = 0; k < KeywordCount; ++k) {
            const QString keyword = QStringLiteral("keyword%1").arg(k);
            keywords += keyword.toLatin1() + "\n";
            QStringList addresses;
            for (int first = 0; first < results; first += PageSize) {
                const int count = std::min(PageSize, results - first);
                addresses.append(
                    first == 0 ? BuildSearchAddress(keyword, ApiKey, options, server.BaseAddress())
                               : BuildSearchPageAddress(keyword, ApiKey, options, count,
                                                        QStringLiteral("P%1").arg(first),
                                                        server.BaseAddress()));
                QStringList ids;
                for (const QByteArray& id : IdsOf(keyword, count, first))
                    ids.append(QString::fromLatin1(id));
                addresses.append(BuildBatchDetailsAddress(ids, ApiKey, server.BaseAddress()));
            }
            for (const QString& address : addresses)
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

Fixture& SharedFixture(int results = VideosPerKeyword)
{
    static Fixture fixture(VideosPerKeyword);
    static Fixture deeper(DeeperVideosPerKeyword);
    return results == VideosPerKeyword ? fixture : deeper;
}

// Runs program once per iteration and reports its wall time; the counters name what it sent.
void RunTimed(benchmark::State& state, const QString& program, const QStringList& arguments,
              int expectedRequests, int results = VideosPerKeyword)
{
    Fixture& fixture = SharedFixture(results);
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

void CliRun(benchmark::State& state, const char* details, int expectedRequests, bool history,
            int results = VideosPerKeyword)
{
    QStringList arguments =
        SearchRunArguments(SharedFixture(results).keywordsFile, QString::fromLatin1(details));
    if (!history)
        arguments.append("--no-history");
    if (results != VideosPerKeyword)
        arguments << "--results" << QString::number(results);
    RunTimed(state, QStringLiteral(KORVELO_CLI_PROGRAM), arguments, expectedRequests, results);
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

// One curl process, the per-keyword run's requests in order over one connection.
void CurlOneProcess(benchmark::State& state, int results, int expectedRequests)
{
    RunTimed(state, QStringLiteral("curl"),
             {"-sS", "--fail", "--cacert", SharedFixture(results).server.CaFile(), "--config",
              SharedFixture(results).curlConfig},
             expectedRequests, results);
}

void BM_CurlOneProcess(benchmark::State& state)
{
    CurlOneProcess(state, VideosPerKeyword, 2 * KeywordCount);
}

// 100 results a keyword: 2 pages and 2 details requests each.
void BM_CurlOneProcessDeeper(benchmark::State& state)
{
    CurlOneProcess(state, DeeperVideosPerKeyword, 4 * KeywordCount);
}

void BM_DeeperRun(benchmark::State& state)
{
    CliRun(state, "per-keyword", 4 * KeywordCount, true, DeeperVideosPerKeyword);
}

void BM_DeeperRunNoHistory(benchmark::State& state)
{
    CliRun(state, "per-keyword", 4 * KeywordCount, false, DeeperVideosPerKeyword);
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
BENCHMARK(BM_CurlOneProcessDeeper)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeeperRun)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeeperRunNoHistory)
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
