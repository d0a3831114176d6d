#pragma once

// Response bodies shaped like the YouTube Data API v3's, for tests and benchmarks: short forms
// that hold what the run reads, full forms that hold everything the API sends, and the API's
// error bodies.

#include <QByteArray>
#include <QList>
#include <QString>

// ---- Short forms ----

// A search element for one video.
inline QByteArray SearchElement(const QByteArray& videoId)
{
    return R"({"kind":"youtube#searchResult","etag":"e","id":{"kind":"youtube#video","videoId":")" +
           videoId + R"("},"snippet":{"title":"ignored"}})";
}

// A search response: total is pageInfo.totalResults as JSON text, elements its items.
inline QByteArray SearchBody(const QList<QByteArray>& elements, const QByteArray& total = "1000")
{
    return R"({"kind":"youtube#searchListResponse","pageInfo":{"totalResults":)" + total +
           R"(,"resultsPerPage":20},"items":[)" + elements.join(',') + "]}";
}

// A search response with one video element per id.
inline QByteArray SearchBodyFor(const QList<QByteArray>& ids, const QByteArray& total = "1000")
{
    QList<QByteArray> elements;
    for (const QByteArray& id : ids)
        elements.append(SearchElement(id));
    return SearchBody(elements, total);
}

// One page of a search response, with a video element per id and the token of the next page
// (none when empty).
inline QByteArray SearchPageFor(const QList<QByteArray>& ids, const QByteArray& nextPageToken,
                                const QByteArray& total = "1000")
{
    QByteArray body = SearchBodyFor(ids, total);
    if (!nextPageToken.isEmpty())
        body.insert(body.indexOf(R"("pageInfo")"),
                    R"("nextPageToken":")" + nextPageToken + R"(",)");
    return body;
}

// One video of a details response: title "Title of <id>", description "About <id>", published
// at the given time; snippetExtra and videoExtra are further members of the snippet and the
// video ("name":value pairs, comma-separated).
inline QByteArray VideoJson(const QByteArray& id, const QByteArray& snippetExtra = {},
                            const QByteArray& videoExtra = {},
                            const QByteArray& published = "2024-03-05T10:00:00Z")
{
    QByteArray snippet = R"({"publishedAt":")" + published + R"(","title":"Title of )" + id +
                         R"(","description":"About )" + id + R"(")";
    if (!snippetExtra.isEmpty())
        snippet += ',' + snippetExtra;
    snippet += '}';
    QByteArray video = R"({"kind":"youtube#video","id":")" + id + R"(","snippet":)" + snippet;
    if (!videoExtra.isEmpty())
        video += ',' + videoExtra;
    return video + '}';
}

// A details response holding one video; total is pageInfo.totalResults as JSON text.
inline QByteArray DetailsBody(const QByteArray& video, const QByteArray& total = "1")
{
    return R"({"kind":"youtube#videoListResponse","pageInfo":{"totalResults":)" + total +
           R"(,"resultsPerPage":1},"items":[)" + video + "]}";
}

// A video's statistics member with every count set.
inline const QByteArray FullStatistics =
    R"("statistics":{"viewCount":"1500","likeCount":"42","favoriteCount":"3","commentCount":"7"})";

// ---- Full forms (benchmarks) ----

// A search element with every value the API sends for a video (about 800 bytes); index varies
// the dates and titles.
inline QByteArray FullSearchElement(const QByteArray& videoId, int index)
{
    const QByteArray n = QByteArray::number(index);
    return R"({"kind":"youtube#searchResult","etag":"Xq3mJ9cFgO4zL0p2iRtY-)" + n +
           R"(","id":{"kind":"youtube#video","videoId":")" + videoId +
           R"("},"snippet":{"publishedAt":"2023-0)" + QByteArray::number(1 + index % 9) +
           R"(-14T17:00:1)" + QByteArray::number(index % 10) +
           R"(Z","channelId":"UCq-Fj5jknLsUf-MWSy4_brA","title":"Relaxing Piano Music for Study \u0026 Sleep )" +
           n +
           R"(","description":"Beautiful relaxing music \ud83c\udfb5 for studying, sleeping and working. Subscribe for more!","thumbnails":{"default":{"url":"https://i.ytimg.com/vi/)" +
           videoId +
           R"(/default.jpg","width":120,"height":90},"medium":{"url":"https://i.ytimg.com/vi/)" +
           videoId +
           R"(/mqdefault.jpg","width":320,"height":180},"high":{"url":"https://i.ytimg.com/vi/)" +
           videoId +
           R"(/hqdefault.jpg","width":480,"height":360}},"channelTitle":"Soothing Relaxation","liveBroadcastContent":"none","publishTime":"2023-03-14T17:00:10Z"}})";
}

// A search response of full elements, one per id, as the API gives it for a popular keyword.
inline QByteArray FullSearchBody(const QList<QByteArray>& ids)
{
    QByteArray items;
    for (int i = 0; i < ids.size(); ++i)
        items += (i ? "," : "") + FullSearchElement(ids.at(i), i);
    return R"({"kind":"youtube#searchListResponse","etag":"q4ibjmYp1KA3RqMF4jFLl6PBwOg","nextPageToken":"CBQQAA","regionCode":"DE","pageInfo":{"totalResults":1000000,"resultsPerPage":20},"items":[)" +
           items + "]}";
}

// A details response with every value the API sends for one video (about 3 KB: a long
// description, 15 tags, five thumbnails).
inline QByteArray FullDetailsBody(const QByteArray& videoId)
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
    QByteArray thumbnails;
    const char* const sizes[][4] = {{"default", "default", "120", "90"},
                                    {"medium", "mqdefault", "320", "180"},
                                    {"high", "hqdefault", "480", "360"},
                                    {"standard", "sddefault", "640", "480"},
                                    {"maxres", "maxresdefault", "1280", "720"}};
    for (const auto& size : sizes)
        thumbnails += (thumbnails.isEmpty() ? "\"" : ",\"") + QByteArray(size[0]) +
                      R"(":{"url":"https://i.ytimg.com/vi/)" + videoId + '/' + size[1] +
                      R"(.jpg","width":)" + size[2] + R"(,"height":)" + size[3] + '}';
    return R"({"kind":"youtube#videoListResponse","etag":"Jd8mYpQ","items":[{"kind":"youtube#video","etag":"a1b2c3","id":")" +
           videoId +
           R"(","snippet":{"publishedAt":"2023-03-14T17:00:10Z","channelId":"UCq-Fj5jknLsUf-MWSy4_brA","title":"Relaxing Piano Music for Study \u0026 Sleep","description":")" +
           description + R"(","thumbnails":{)" + thumbnails +
           R"(},"channelTitle":"Soothing Relaxation","tags":[)" + tags +
           R"(],"categoryId":"10","liveBroadcastContent":"none","defaultAudioLanguage":"en","localized":{"title":"Relaxing Piano Music","description":"Short"}},"contentDetails":{"duration":"PT3H33M12S","dimension":"2d","definition":"hd","caption":"false","licensedContent":true,"contentRating":{},"projection":"rectangular"},"status":{"uploadStatus":"processed","privacyStatus":"public","license":"youtube","embeddable":true,"publicStatsViewable":true,"madeForKids":false},"statistics":{"viewCount":"123456789","likeCount":"987654","favoriteCount":"0","commentCount":"43210"}}],"pageInfo":{"totalResults":1,"resultsPerPage":1}})";
}

// A details response with one full video (FullDetailsBody) per id of ids, joined with commas as
// one request for several videos asks for them.
inline QByteArray FullDetailsBodyFor(const QByteArray& ids)
{
    QByteArray items;
    int count = 0;
    for (const QByteArray& id : ids.split(',')) {
        const QByteArray one = FullDetailsBody(id);
        // The one video between "items":[ and the closing ]}.
        const qsizetype begin = one.indexOf("\"items\":[") + 9;
        const qsizetype end = one.lastIndexOf(']');
        items += (count++ ? "," : "") + one.mid(begin, end - begin);
    }
    return R"({"kind":"youtube#videoListResponse","pageInfo":{"totalResults":)" +
           QByteArray::number(count) + R"(,"resultsPerPage":)" + QByteArray::number(count) +
           R"(},"items":[)" + items + "]}";
}

// ---- Error bodies, as the API sends them with a failed status ----

// Status 403: the project's daily quota is used up.
inline const QString QuotaExceededMessage =
    QStringLiteral("The request cannot be completed because you have exceeded your "
                   "<a href=\"/youtube/v3/getting-started#quota\">quota</a>.");
inline QByteArray QuotaExceededBody()
{
    return R"({
  "error": {
    "code": 403,
    "message": "The request cannot be completed because you have exceeded your <a href=\"/youtube/v3/getting-started#quota\">quota</a>.",
    "errors": [
      {
        "message": "The request cannot be completed because you have exceeded your <a href=\"/youtube/v3/getting-started#quota\">quota</a>.",
        "domain": "youtube.quota",
        "reason": "quotaExceeded"
      }
    ]
  }
}
)";
}

// Status 400: the key is not a valid API key.
inline const QString KeyInvalidMessage =
    QStringLiteral("API key not valid. Please pass a valid API key.");
inline QByteArray KeyInvalidBody()
{
    return R"({
  "error": {
    "code": 400,
    "message": "API key not valid. Please pass a valid API key.",
    "errors": [
      {
        "message": "API key not valid. Please pass a valid API key.",
        "domain": "usageLimits",
        "reason": "keyInvalid"
      }
    ],
    "status": "INVALID_ARGUMENT",
    "details": [
      {
        "@type": "type.googleapis.com/google.rpc.ErrorInfo",
        "reason": "API_KEY_INVALID",
        "domain": "googleapis.com",
        "metadata": {
          "service": "youtube.googleapis.com"
        }
      }
    ]
  }
}
)";
}

// Status 403: the key's project (number 123) has the YouTube Data API switched off.
inline const QString AccessNotConfiguredMessage = QStringLiteral(
    "YouTube Data API v3 has not been used in project 123 before or it is disabled. Enable it by "
    "visiting https://console.developers.google.com/apis/api/youtube.googleapis.com/"
    "overview?project=123 then retry. If you enabled this API recently, wait a few minutes for "
    "the action to propagate to our systems and retry.");
inline QByteArray AccessNotConfiguredBody()
{
    return R"({
  "error": {
    "code": 403,
    "message": "YouTube Data API v3 has not been used in project 123 before or it is disabled. Enable it by visiting https://console.developers.google.com/apis/api/youtube.googleapis.com/overview?project=123 then retry. If you enabled this API recently, wait a few minutes for the action to propagate to our systems and retry.",
    "errors": [
      {
        "message": "YouTube Data API v3 has not been used in project 123 before or it is disabled. Enable it by visiting https://console.developers.google.com/apis/api/youtube.googleapis.com/overview?project=123 then retry. If you enabled this API recently, wait a few minutes for the action to propagate to our systems and retry.",
        "domain": "usageLimits",
        "reason": "accessNotConfigured",
        "extendedHelp": "https://console.developers.google.com"
      }
    ],
    "status": "PERMISSION_DENIED",
    "details": [
      {
        "@type": "type.googleapis.com/google.rpc.Help",
        "links": [
          {
            "description": "Google developers console API activation",
            "url": "https://console.developers.google.com/apis/api/youtube.googleapis.com/overview?project=123"
          }
        ]
      },
      {
        "@type": "type.googleapis.com/google.rpc.ErrorInfo",
        "reason": "SERVICE_DISABLED",
        "domain": "googleapis.com",
        "metadata": {
          "consumer": "projects/123",
          "service": "youtube.googleapis.com"
        }
      }
    ]
  }
}
)";
}

// Status 403, the older form of QuotaExceededBody.
inline QByteArray DailyLimitExceededBody()
{
    return R"({"error":{"errors":[{"domain":"usageLimits","reason":"dailyLimitExceeded","message":"Daily Limit Exceeded"}],"code":403,"message":"Daily Limit Exceeded"}})";
}

// Status 400: a key that is no API key, in the form where only "details" names the reason.
inline QByteArray BadRequestKeyInvalidBody()
{
    return R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","errors":[{"message":"API key not valid. Please pass a valid API key.","domain":"global","reason":"badRequest"}],"status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_INVALID","domain":"googleapis.com","metadata":{"service":"youtube.googleapis.com"}}]}})";
}

// Status 403: the request is refused for this key.
inline QByteArray ForbiddenBody()
{
    return R"({"error":{"code":403,"message":"The request is not properly authorized.","errors":[{"message":"The request is not properly authorized.","domain":"youtube.common","reason":"forbidden"}]}})";
}

// Status 503: a passing fault at the API.
inline QByteArray BackendErrorBody()
{
    return R"({"error":{"code":503,"message":"The service is currently unavailable.","errors":[{"message":"The service is currently unavailable.","domain":"global","reason":"backendError"}],"status":"UNAVAILABLE"}})";
}

// An error body with one reason in "errors"; message is the JSON value of "message" as written.
inline QByteArray ErrorBody(const QByteArray& reason, const QByteArray& message, int code = 400)
{
    return R"({"error":{"code":)" + QByteArray::number(code) + R"(,"message":)" + message +
           R"(,"errors":[{"reason":")" + reason + R"("}]}})";
}

// Status 502 from a front server: an HTML page, not the API's JSON.
inline QByteArray ErrorPageBody()
{
    return "<!DOCTYPE html>\n<html lang=en><meta charset=utf-8><title>Error 502 (Server "
           "Error)!!1</title><p><b>502.</b> <ins>That's an error.</ins><p>The server "
           "encountered a temporary error.";
}
