// Sequential GETs of a search-response-sized body from the local test server: our client against
// a plain libcurl loop on one reused handle, which is the floor for any client over libcurl.

#include "ApiResponses.h"
#include "BenchMain.h"
#include "TestHttpsServer.h"
#include "core/platform/HttpClient.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Target =
    "/youtube/v3/search?key=AIzaSyBenchmarkKey0123456789&part=snippet&q=rock%20%26%20roll"
    "&maxResults=20&type=video";

// A search response of 20 full items, about 15 KB, shaped like the API's.
QByteArray SearchResponseBody()
{
    QList<QByteArray> ids;
    for (int i = 0; i < 20; ++i)
        ids.append("dQw4w9WgX" + QByteArray::number(10 + i));
    return FullSearchBody(ids);
}

TestHttpsServer& Server()
{
    static TestHttpsServer server;
    return server;
}

size_t AppendToString(char* data, size_t size, size_t count, void* userData)
{
    static_cast<std::string*>(userData)->append(data, size * count);
    return size * count;
}

// The floor: one reused libcurl handle writing into a reused string.
class PlainCurl
{
public:
    explicit PlainCurl(const TestHttpsServer& server)
        : m_address((server.BaseAddress() + QString::fromLatin1(Target)).toStdString()),
          m_caFile(QFile::encodeName(server.CaFile()).toStdString())
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_handle = curl_easy_init();
        curl_easy_setopt(m_handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(m_handle, CURLOPT_CAINFO, m_caFile.c_str());
        curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &AppendToString);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &m_body);
    }
    ~PlainCurl() { curl_easy_cleanup(m_handle); }
    PlainCurl(const PlainCurl&) = delete;
    PlainCurl& operator=(const PlainCurl&) = delete;

    // The body's size, or -1 on failure.
    qint64 Get()
    {
        m_body.clear();
        curl_easy_setopt(m_handle, CURLOPT_URL, m_address.c_str());
        long code = 0;
        if (curl_easy_perform(m_handle) != CURLE_OK ||
            curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code != 200)
            return -1;
        benchmark::DoNotOptimize(m_body.data());
        return static_cast<qint64>(m_body.size());
    }

private:
    std::string m_address;
    std::string m_caFile;
    CURL* m_handle = nullptr;
    std::string m_body;
};

// Ours: the body's size, or -1 on failure.
qint64 ClientGet(HttpClient& client, const QString& address)
{
    HttpResponse response = client.Get(address);
    benchmark::DoNotOptimize(response.body.constData());
    return response.status == 200 ? response.body.size() : -1;
}

} // namespace

static void HttpClientGet(benchmark::State& state)
{
    TestHttpsServer& server = Server();
    const QString address = server.BaseAddress() + QString::fromLatin1(Target);
    HttpClient client(server.CaFile());
    if (ClientGet(client, address) < 0) { // connects outside the timed loop
        state.SkipWithError("the test server did not answer");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 size = ClientGet(client, address);
        if (size < 0) {
            state.SkipWithError("a request failed");
            break;
        }
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}

static void PlainCurlGet(benchmark::State& state)
{
    PlainCurl floor(Server());
    if (floor.Get() < 0) {
        state.SkipWithError("the test server did not answer");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const qint64 size = floor.Get();
        if (size < 0) {
            state.SkipWithError("a request failed");
            break;
        }
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}

// Both in turns, request by request, so that both see the same load on a shared machine; the
// counters give the median time of one GET of each and their ratio (target: at most 1.10).
static void OursOverFloor(benchmark::State& state)
{
    TestHttpsServer& server = Server();
    const QString address = server.BaseAddress() + QString::fromLatin1(Target);
    HttpClient client(server.CaFile());
    PlainCurl floor(server);
    if (ClientGet(client, address) < 0 || floor.Get() < 0) {
        state.SkipWithError("the test server did not answer");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours;
    std::vector<double> theirs;
    bool oursFirst = true;
    for (auto _ : state) {
        // Who goes first changes every time, so that neither gains from the order.
        bool failed = false;
        auto timeOne = [&](bool timeOurs) {
            const Clock::time_point start = Clock::now();
            failed = failed || (timeOurs ? ClientGet(client, address) : floor.Get()) < 0;
            (timeOurs ? ours : theirs)
                .push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        };
        timeOne(oursFirst);
        timeOne(!oursFirst);
        oursFirst = !oursFirst;
        if (failed) {
            state.SkipWithError("a request failed");
            return;
        }
    }
    auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const double oursMedian = median(ours);
    const double floorMedian = median(theirs);
    state.counters["ours_us"] = oursMedian;
    state.counters["floor_us"] = floorMedian;
    state.counters["ratio"] = oursMedian / floorMedian;
}

// 1,000 sequential GETs per run; repeated so the medians can be compared.
BENCHMARK(PlainCurlGet)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(HttpClientGet)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursOverFloor)->Iterations(1000)->Repetitions(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Server().SetResponse(Target, TestHttpsServer::Response::Json(SearchResponseBody()));
    return RunBenchmarks(argc, argv);
}
