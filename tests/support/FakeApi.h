#pragma once

// A fake of the API's three resources as runs with search options use them: search responses by
// keyword, videos by id (one or several comma-joined ids per request, as the API answers them)
// and channels by id. The handler it makes holds a copy: set everything before a run.

#include "ApiResponses.h"
#include "TestHttpsServer.h"

#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

struct FakeApi
{
    using Response = TestHttpsServer::Response;

    // By the q value decoded; a keyword without one gets no videos. A further page by the q value
    // and its pageToken decoded: "cats#TOKEN".
    QHash<QString, QByteArray> searches;
    // One video of a details response (VideoJson) by id; an id without one is not found.
    QHash<QString, QByteArray> videos;
    // One channel of a channels response (ChannelJson) by id.
    QHash<QString, QByteArray> channels;
    // Answers that win over the above, by resource and ids, each decoded, joined with commas:
    // "videos?a1,a2", "channels?UC1".
    QHash<QString, Response> overrides;

    Response Answer(const TestHttpsServer::Request& request) const
    {
        const QUrl url = QUrl::fromEncoded("https://host" + request.target);
        const QUrlQuery query(url);
        const QString resource = url.path().section(QLatin1Char('/'), -1);
        // Split where the commas are plain; each id as the address encodes it.
        QStringList ids;
        for (const QString& id :
             query.queryItemValue(QStringLiteral("id"), QUrl::FullyEncoded).split(QLatin1Char(',')))
            ids.append(QUrl::fromPercentEncoding(id.toUtf8()));
        if (const auto found = overrides.find(resource + QLatin1Char('?') + ids.join(u','));
            found != overrides.end())
            return *found;
        if (resource == QLatin1String("search")) {
            QString key = query.queryItemValue(QStringLiteral("q"));
            if (query.hasQueryItem(QStringLiteral("pageToken")))
                key += QLatin1Char('#') +
                       query.queryItemValue(QStringLiteral("pageToken"), QUrl::FullyDecoded);
            return Response::Json(searches.value(key, SearchBody({}, "0")));
        }
        const QHash<QString, QByteArray>* table = resource == QLatin1String("videos") ? &videos
                                                  : resource == QLatin1String("channels")
                                                      ? &channels
                                                      : nullptr;
        if (!table)
            return Response::Status(404);
        QList<QByteArray> items;
        for (const QString& id : ids) {
            if (table->contains(id))
                items.append(table->value(id));
        }
        return Response::Json(R"({"pageInfo":{"totalResults":)" + QByteArray::number(items.size()) +
                              R"(,"resultsPerPage":50},"items":[)" + items.join(',') + "]}");
    }

    TestHttpsServer::Handler Handler() const
    {
        return
            [api = *this](const TestHttpsServer::Request& request) { return api.Answer(request); };
    }
};

// One channel of a channels response: its subscriber count as the API writes it (a text), or a
// hidden one.
inline QByteArray ChannelJson(const QByteArray& id, const QByteArray& subscribers,
                              bool hidden = false)
{
    QByteArray statistics = R"({"viewCount":"1000","videoCount":"12",)";
    statistics +=
        hidden ? QByteArray(R"("hiddenSubscriberCount":true})")
               : R"("subscriberCount":")" + subscribers + R"(","hiddenSubscriberCount":false})";
    return R"({"kind":"youtube#channel","id":")" + id + R"(","snippet":{"title":"Channel )" + id +
           R"("},"statistics":)" + statistics + "}";
}
