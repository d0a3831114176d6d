#include "search/SearchRun.h"

#include "UserError.h"
#include "platform/DateTimeConversion.h"
#include "platform/HttpClient.h"
#include "platform/JsonReader.h"
#include "platform/LocaleFacts.h"

#include <optional>

namespace {

const QString SearchResponse = QStringLiteral("search");
const QString DetailsResponse = QStringLiteral("video details");

QString FailedRequestQuestion(int status, const QString& goOnWith)
{
    return QStringLiteral("Abnormal termination of HTTP Request. Response code: ") +
           QString::number(status) + QStringLiteral(".\r\nWould you like to continue to handle ") +
           goOnWith + QStringLiteral("?");
}

// Required values: their absence ends the run with a message naming what was missing.
const JsonValue& RequireMember(const JsonValue& parent, const QString& name, const QString& where)
{
    const JsonValue* value = parent.Member(name);
    if (!value)
        throw UserError(QStringLiteral("The %1 response has no \"%2\" value").arg(where, name));
    return *value;
}

const JsonValue& RequireObject(const JsonValue& parent, const QString& name, const QString& where)
{
    const JsonValue& value = RequireMember(parent, name, where);
    if (!value.IsObject())
        throw UserError(
            QStringLiteral("The %1 response's \"%2\" value is not an object").arg(where, name));
    return value;
}

const JsonValue& RequireArray(const JsonValue& parent, const QString& name, const QString& where)
{
    const JsonValue& value = RequireMember(parent, name, where);
    if (!value.IsArray())
        throw UserError(
            QStringLiteral("The %1 response's \"%2\" value is not an array").arg(where, name));
    return value;
}

int32_t RequireTotalResults(const JsonValue& document, const QString& where)
{
    const JsonValue& pageInfo = RequireObject(document, QStringLiteral("pageInfo"), where);
    return IntegerOfText(RequireMember(pageInfo, QStringLiteral("totalResults"), where).Text());
}

// Follows a path of objects; nullptr when any step is missing or not an object.
const JsonValue* FindObject(const JsonValue& start, std::initializer_list<const char*> path)
{
    const JsonValue* current = &start;
    for (const char* name : path) {
        current = current->Member(QString::fromLatin1(name));
        if (!current || !current->IsObject())
            return nullptr;
    }
    return current;
}

QString OptionalText(const JsonValue* parent, const char* name, const QString& fallback = {})
{
    if (!parent)
        return fallback;
    const JsonValue* value = parent->Member(QString::fromLatin1(name));
    return value ? value->Text() : fallback;
}

void ReadOptionalValues(const JsonValue& video, const JsonValue& snippet, TYouTubeItem& record)
{
    record.title = OptionalText(&snippet, "title");
    record.description = OptionalText(&snippet, "description");

    if (const JsonValue* tags = snippet.Member(QStringLiteral("tags")); tags && tags->IsArray()) {
        QString joined;
        for (int i = 0; i < tags->Count(); ++i)
            joined += tags->At(i)->Text();
        record.tags = joined;
    }

    record.category = OptionalText(&snippet, "categoryId");

    // The thumbnail pair is taken together or not at all.
    if (const JsonValue* thumbnail = FindObject(snippet, {"thumbnails", "default"})) {
        const JsonValue* width = thumbnail->Member(QStringLiteral("width"));
        const JsonValue* height = thumbnail->Member(QStringLiteral("height"));
        if (width && height) {
            record.thumb_sq = width->Text();
            record.thumb_hq = height->Text();
        }
    }

    if (const JsonValue* details = FindObject(video, {"contentDetails"})) {
        if (const JsonValue* duration = details->Member(QStringLiteral("duration")))
            record.duration = IntegerOfText(duration->Text());
    }
}

void ReadStatistics(const JsonValue& video, TYouTubeItem& record)
{
    const JsonValue* statistics = video.Member(QStringLiteral("statistics"));
    if (!statistics)
        return;
    if (!statistics->IsObject()) {
        record.viewCount = 0;
        record.commentCount = 0;
        record.favoriteCount = 0;
        record.likeCount = QStringLiteral("0");
        return;
    }
    const auto count = [statistics](const char* name) {
        const JsonValue* value = statistics->Member(QString::fromLatin1(name));
        return value ? IntegerOfText(value->Text()) : 0;
    };
    record.viewCount = count("viewCount");
    record.commentCount = count("commentCount");
    record.likeCount = OptionalText(statistics, "likeCount", QStringLiteral("0"));
    record.favoriteCount = count("favoriteCount");
}

// The video id of one search element; nothing when the element is of another kind.
std::optional<QString> VideoIdOf(const JsonValue& element)
{
    if (!element.IsObject())
        throw UserError(QStringLiteral("An element of the search response's \"items\" is not an "
                                       "object"));
    const QString kind = RequireMember(element, QStringLiteral("kind"), SearchResponse).Text();
    if (kind == QLatin1String("youtube#searchResult")) {
        const JsonValue& id = RequireObject(element, QStringLiteral("id"), SearchResponse);
        return RequireMember(id, QStringLiteral("videoId"), SearchResponse).Text();
    }
    if (kind == QLatin1String("youtube#video"))
        return RequireMember(element, QStringLiteral("id"), SearchResponse).Text();
    return std::nullopt;
}

enum class ElementOutcome
{
    Next,
    LeaveKeyword
};

ElementOutcome HandleVideo(const QString& videoId, std::unique_ptr<TYouTubeItem> record,
                           const QString& apiKey, HttpClient& client, SearchHost& host,
                           const QString& apiBase)
{
    host.RequestStarting(SearchHost::Request::Details);
    HttpResponse response = client.Get(BuildDetailsAddress(videoId, apiKey, apiBase));
    if (response.status != 200) {
        const bool goOn =
            host.AskYesNo(FailedRequestQuestion(response.status, QStringLiteral("next video")));
        return goOn ? ElementOutcome::Next : ElementOutcome::LeaveKeyword;
    }

    const JsonValue document = ParseJson(response.body);
    response.body.clear();
    if (RequireTotalResults(document, DetailsResponse) <= 0) {
        host.ShowMessage(QStringLiteral("Video with ID = ") + videoId +
                         QStringLiteral(" not exists"));
        return ElementOutcome::Next;
    }

    const JsonValue& items = RequireArray(document, QStringLiteral("items"), DetailsResponse);
    const JsonValue* video = items.At(0);
    if (!video || !video->IsObject())
        throw UserError(QStringLiteral("The video details response's \"items\" has no video"));
    const JsonValue& snippet = RequireObject(*video, QStringLiteral("snippet"), DetailsResponse);

    const QString publishedText =
        RequireMember(snippet, QStringLiteral("publishedAt"), DetailsResponse).Text();
    QDateTime published;
    if (!XmlDateTimeToLocal(publishedText, published))
        throw UserError(QStringLiteral("'%1' is not a valid date and time").arg(publishedText));
    record->uploaded = ShortDateText(published.date());

    ReadOptionalValues(*video, snippet, *record);
    ReadStatistics(*video, *record);

    host.AppendRow(std::move(record));
    host.ProcessEvents();
    return ElementOutcome::Next;
}

} // namespace

void RunSearch(const QStringList& lines, const QString& apiKey, HttpClient& client,
               SearchHost& host, const QString& apiBase)
{
    int32_t runningNumber = 0;
    const qsizetype lineCount = lines.size();
    for (qsizetype lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
        const QString& line = lines.at(lineIndex);
        const QString keyword = TrimControl(line);
        if (keyword.isEmpty())
            continue;

        host.ProcessEvents();
        if (host.StopRequested())
            return;

        host.RequestStarting(SearchHost::Request::Search);
        HttpResponse response = client.Get(BuildSearchAddress(line, apiKey, apiBase));
        if (response.status != 200) {
            if (host.AskYesNo(
                    FailedRequestQuestion(response.status, QStringLiteral("next keywords"))))
                continue;
            return;
        }

        const JsonValue document = ParseJson(response.body);
        response.body.clear();
        const int32_t total = RequireTotalResults(document, SearchResponse);
        const JsonValue& items = RequireArray(document, QStringLiteral("items"), SearchResponse);

        for (int i = 0; i < items.Count(); ++i) {
            // Every element takes a number, also one that is skipped or dropped later.
            ++runningNumber;
            const std::optional<QString> videoId = VideoIdOf(*items.At(i));
            if (!videoId)
                continue;

            auto record = std::make_unique<TYouTubeItem>();
            record->keyword = keyword;
            record->totalResults = total;
            record->rank = runningNumber;
            record->id = *videoId;
            if (HandleVideo(*videoId, std::move(record), apiKey, client, host, apiBase) ==
                ElementOutcome::LeaveKeyword)
                break;
        }
    }
}
