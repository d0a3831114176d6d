// The JSON reader against nlohmann::json::parse on the same bytes (target: at most 1.5 times its
// time), and the short-date reading that sorting does once per row and comparison.

#include "platform/JsonReader.h"
#include "platform/LocaleFacts.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QDate>
#include <QLocale>

#include <vector>

namespace {

QByteArray SearchItem(int i)
{
    const QByteArray n = QByteArray::number(i);
    return R"({"kind":"youtube#searchResult","etag":"Xq3mJ9cFgO4zL0p2iRtY-)" + n +
           R"(","id":{"kind":"youtube#video","videoId":"vid)" + n +
           R"(xYz12"},"snippet":{"publishedAt":"2023-0)" + QByteArray::number(1 + i % 9) +
           R"(-14T17:00:1)" + QByteArray::number(i % 10) +
           R"(Z","channelId":"UCq-Fj5jknLsUf-MWSy4_brA","title":"Relaxing Piano Music for Study \u0026 Sleep )" +
           n +
           R"(","description":"Beautiful relaxing music \ud83c\udfb5 for studying, sleeping and working. Subscribe for more!","thumbnails":{"default":{"url":"https://i.ytimg.com/vi/vid)" +
           n +
           R"(/default.jpg","width":120,"height":90},"medium":{"url":"https://i.ytimg.com/vi/vid)" +
           n +
           R"(/mqdefault.jpg","width":320,"height":180},"high":{"url":"https://i.ytimg.com/vi/vid)" +
           n +
           R"(/hqdefault.jpg","width":480,"height":360}},"channelTitle":"Soothing Relaxation","liveBroadcastContent":"none","publishTime":"2023-03-14T17:00:10Z"}})";
}

QByteArray SearchResponse()
{
    QByteArray items;
    for (int i = 0; i < 20; ++i)
        items += (i ? "," : "") + SearchItem(i);
    return R"({"kind":"youtube#searchListResponse","etag":"q4ibjmYp1KA3RqMF4jFLl6PBwOg","nextPageToken":"CBQQAA","regionCode":"DE","pageInfo":{"totalResults":1000000,"resultsPerPage":20},"items":[)" +
           items + "]}";
}

QByteArray DetailsResponse()
{
    QByteArray description;
    for (int i = 0; i < 12; ++i)
        description +=
            R"(Line )" + QByteArray::number(i) +
            R"( of a long description with links https://example.com/page?id=12345 and \"quotes\" \u00e9\n)";
    QByteArray tags;
    for (int i = 0; i < 15; ++i)
        tags +=
            (i ? "," : "") + QByteArray(R"("relaxing music tag )") + QByteArray::number(i) + '"';
    return R"({"kind":"youtube#videoListResponse","etag":"Jd8mYpQ","items":[{"kind":"youtube#video","etag":"a1b2c3","id":"vid1xYz12","snippet":{"publishedAt":"2023-03-14T17:00:10Z","channelId":"UCq-Fj5jknLsUf-MWSy4_brA","title":"Relaxing Piano Music for Study \u0026 Sleep","description":")" +
           description +
           R"(","thumbnails":{"default":{"url":"https://i.ytimg.com/vi/vid1/default.jpg","width":120,"height":90},"medium":{"url":"https://i.ytimg.com/vi/vid1/mqdefault.jpg","width":320,"height":180},"high":{"url":"https://i.ytimg.com/vi/vid1/hqdefault.jpg","width":480,"height":360},"standard":{"url":"https://i.ytimg.com/vi/vid1/sddefault.jpg","width":640,"height":480},"maxres":{"url":"https://i.ytimg.com/vi/vid1/maxresdefault.jpg","width":1280,"height":720}},"channelTitle":"Soothing Relaxation","tags":[)" +
           tags +
           R"(],"categoryId":"10","liveBroadcastContent":"none","defaultAudioLanguage":"en","localized":{"title":"Relaxing Piano Music","description":"Short"}},"contentDetails":{"duration":"PT3H33M12S","dimension":"2d","definition":"hd","caption":"false","licensedContent":true,"contentRating":{},"projection":"rectangular"},"status":{"uploadStatus":"processed","privacyStatus":"public","license":"youtube","embeddable":true,"publicStatsViewable":true,"madeForKids":false},"statistics":{"viewCount":"123456789","likeCount":"987654","favoriteCount":"0","commentCount":"43210"}}],"pageInfo":{"totalResults":1,"resultsPerPage":1}})";
}

const QByteArray& Body(int which)
{
    static const QByteArray search = SearchResponse();
    static const QByteArray details = DetailsResponse();
    return which == 0 ? search : details;
}

void ParseJsonReader(benchmark::State& state)
{
    const QByteArray& body = Body(int(state.range(0)));
    bool complete = false;
    for (auto _ : state) {
        JsonValue root = ParseJson(body, &complete);
        benchmark::DoNotOptimize(root);
    }
    if (!complete)
        state.SkipWithError("body not read in full");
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
    QLocale::setDefault(QLocale(QString::fromLatin1(locales[state.range(0)])));
    std::vector<QString> cells;
    cells.reserve(100000);
    const QDate first(2005, 4, 23);
    for (int i = 0; i < 100000; ++i)
        cells.push_back(ShortDateText(first.addDays(i % 7000)));
    cells[17] = QStringLiteral("not a date");
    int read = 0;
    for (auto _ : state) {
        read = 0;
        QDateTime value;
        for (const QString& cell : cells)
            read += ReadShortDateTime(cell, value) ? 1 : 0;
        benchmark::DoNotOptimize(value);
    }
    if (read != 99999)
        state.SkipWithError("dates not read back");
    state.SetLabel(locales[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(cells.size()));
}

} // namespace

BENCHMARK(ParseJsonReader)->Arg(0)->Arg(1);
BENCHMARK(ParseNlohmannDom)->Arg(0)->Arg(1);
BENCHMARK(ReadShortDates)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
