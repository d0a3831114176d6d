// Sequential GETs of a search-response-sized body from the local test server: our client against
// a plain libcurl loop on one reused handle, which is the floor for any client over libcurl.

#include "TestHttpsServer.h"
#include "platform/HttpClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>

#include <memory>
#include <string>

namespace {

const char* const Target =
    "/youtube/v3/search?key=AIzaSyBenchmarkKey0123456789&part=snippet&q=rock%20%26%20roll"
    "&maxResults=20&type=video";

// A search response of 20 items, about 15 KB, shaped like the API's.
QByteArray SearchResponseBody()
{
    QByteArray body = R"({
  "kind": "youtube#searchListResponse",
  "etag": "q8Kx2C3aY0pBmVn7kFzXhT1jR4s",
  "nextPageToken": "CBQQAA",
  "regionCode": "DE",
  "pageInfo": {
    "totalResults": 1000000,
    "resultsPerPage": 20
  },
  "items": [)";
    for (int i = 0; i < 20; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray id = "dQw4w9WgX" + QByteArray::number(10 + i);
        body += (i ? "," : "") + QByteArray(R"(
    {
      "kind": "youtube#searchResult",
      "etag": "Zq4t7bVn2Lx9PcW1mR8sK3yH6jE_)") +
                n + R"(",
      "id": {
        "kind": "youtube#video",
        "videoId": ")" +
                id + R"("
      },
      "snippet": {
        "publishedAt": "2023-0)" +
                QByteArray::number(1 + i % 9) + R"(-1)" + QByteArray::number(i % 10) + R"(T14:3)" +
                QByteArray::number(i % 10) + R"(:07Z",
        "channelId": "UCq9Xy3Wz7Vb1Nm5Kl8Jh2G)" +
                n + R"(",
        "title": "Rock &amp; Roll Classics, part )" +
                n + R"( \u2013 the best of the fifties and sixties",
        "description": "A long mix of the greatest rock and roll songs ever recorded, with the stories behind them. Subscribe for more!",
        "thumbnails": {
          "default": {
            "url": "https://i.ytimg.com/vi/)" +
                id + R"(/default.jpg",
            "width": 120,
            "height": 90
          },
          "medium": {
            "url": "https://i.ytimg.com/vi/)" +
                id + R"(/mqdefault.jpg",
            "width": 320,
            "height": 180
          },
          "high": {
            "url": "https://i.ytimg.com/vi/)" +
                id + R"(/hqdefault.jpg",
            "width": 480,
            "height": 360
          }
        },
        "channelTitle": "Golden Oldies Channel )" +
                n + R"(",
        "liveBroadcastContent": "none",
        "publishTime": "2023-05-1)" +
                QByteArray::number(i % 10) + R"(T14:30:07Z"
      }
    })";
    }
    body += "\n  ]\n}\n";
    return body;
}

TestHttpsServer& Server()
{
    static TestHttpsServer server;
    return server;
}

} // namespace

static void HttpClientGet(benchmark::State& state)
{
    TestHttpsServer& server = Server();
    const QString address = server.BaseAddress() + QString::fromLatin1(Target);
    HttpClient client(server.CaFile());
    if (client.Get(address).status != 200) { // connects outside the timed loop
        state.SkipWithError("the test server did not answer");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        HttpResponse response = client.Get(address);
        if (response.status != 200) {
            state.SkipWithError("a request failed");
            break;
        }
        bytes += response.body.size();
        benchmark::DoNotOptimize(response.body.constData());
    }
    state.SetBytesProcessed(bytes);
}

static size_t AppendToString(char* data, size_t size, size_t count, void* userData)
{
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

static void PlainCurlGet(benchmark::State& state)
{
    TestHttpsServer& server = Server();
    const std::string address = (server.BaseAddress() + QString::fromLatin1(Target)).toStdString();
    const std::string caFile = QFile::encodeName(server.CaFile()).toStdString();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendToString);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    long code = 0;
    curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    if (code != 200) {
        state.SkipWithError("the test server did not answer");
        curl_easy_cleanup(handle);
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        body.clear();
        curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
        if (curl_easy_perform(handle) != CURLE_OK) {
            state.SkipWithError("a request failed");
            break;
        }
        bytes += static_cast<qint64>(body.size());
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(bytes);
    curl_easy_cleanup(handle);
}

// 1,000 sequential GETs per run; repeated so the medians can be compared.
BENCHMARK(PlainCurlGet)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(HttpClientGet)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Server().SetResponse(Target, TestHttpsServer::Response::Json(SearchResponseBody()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
