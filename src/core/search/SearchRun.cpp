#include "core/search/SearchRun.h"

#include "core/NumberText.h"
#include "core/UserError.h"
#include "core/platform/DateTimeConversion.h"
#include "core/platform/DebugLog.h"
#include "core/platform/HttpClient.h"
#include "core/platform/JsonReader.h"
#include "core/platform/LocaleFacts.h"
#include "core/search/KeywordList.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <iterator>

QString FailedRequestQuestion(const FailedRequest& failure)
{
    const QString goOnWith = failure.kind == RequestKind::Search ? QStringLiteral("next keywords")
                                                                 : QStringLiteral("next video");
    return QStringLiteral("Abnormal termination of HTTP Request. Response code: ") +
           QString::number(failure.status) +
           QStringLiteral(".\r\nWould you like to continue to handle ") + goOnWith +
           QStringLiteral("?");
}

void ForwardingHost::ProcessEvents()
{
    m_inner.ProcessEvents();
}

bool ForwardingHost::StopRequested() const
{
    return m_inner.StopRequested();
}

bool ForwardingHost::AskYesNo(const QString& question, const FailedRequest& failure)
{
    return m_inner.AskYesNo(question, failure);
}

void ForwardingHost::ShowMessage(const QString& text)
{
    m_inner.ShowMessage(text);
}

void ForwardingHost::AppendRow(std::unique_ptr<VideoRecord> record)
{
    m_inner.AppendRow(std::move(record));
}

void ForwardingHost::AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras)
{
    m_inner.AppendRow(std::move(record), std::move(extras));
}

void ForwardingHost::KeywordStarting(qsizetype lineIndex, const QString& keyword,
                                     int32_t runningNumber)
{
    m_inner.KeywordStarting(lineIndex, keyword, runningNumber);
}

void ForwardingHost::PageStarting(qsizetype lineIndex, int page)
{
    m_inner.PageStarting(lineIndex, page);
}

void ForwardingHost::RequestStarting(RequestKind kind, const QString& subject)
{
    m_inner.RequestStarting(kind, subject);
}

void ForwardingHost::AwaitingResponse()
{
    m_inner.AwaitingResponse();
}

void ForwardingHost::RequestFinished(RequestKind kind, const QString& subject, int status,
                                     const QByteArray& body, qint64 elapsedMs)
{
    m_inner.RequestFinished(kind, subject, status, body, elapsedMs);
}

void ForwardingHost::ChannelsAnswered(const ChannelsAnswer& answer)
{
    m_inner.ChannelsAnswered(answer);
}

namespace {

const QString SearchResponse = QStringLiteral("search");
const QString DetailsResponse = QStringLiteral("video details");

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

void ReadOptionalValues(const JsonValue& video, const JsonValue& snippet, VideoRecord& record)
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
            record.thumbnailWidth = width->Text();
            record.thumbnailHeight = height->Text();
        }
    }

    if (const JsonValue* details = FindObject(video, {"contentDetails"})) {
        if (const JsonValue* duration = details->Member(QStringLiteral("duration")))
            record.duration = IntegerOfText(duration->Text());
    }
}

// What the row carries beside its record. Tags are kept one by one (the record joins them);
// a video without a tag list has none, which is known, so the list is there and empty.
RowExtras ReadExtras(const JsonValue& video, const JsonValue& snippet)
{
    RowExtras extras;
    extras.channelId = OptionalText(&snippet, "channelId");
    extras.channelTitle = OptionalText(&snippet, "channelTitle");
    QStringList& tags = extras.tags.emplace();
    if (const JsonValue* list = snippet.Member(QStringLiteral("tags")); list && list->IsArray()) {
        tags.reserve(list->Count());
        for (int i = 0; i < list->Count(); ++i)
            tags.append(list->At(i)->Text());
    }
    if (const JsonValue* details = FindObject(video, {"contentDetails"})) {
        if (const JsonValue* duration = details->Member(QStringLiteral("duration")))
            extras.durationSeconds = DurationSecondsOfText(duration->Text());
    }
    return extras;
}

void ReadStatistics(const JsonValue& video, VideoRecord& record)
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
        return value ? CountOfText(value->Text()) : 0;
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

// The API takes at most this many ids in one videos or channels request.
constexpr qsizetype MaxIdsPerRequest = 50;

// A keyword's further page sent ahead.
struct PageAhead
{
    qsizetype line = 0;
    int page = 0;
    QString address;
};

// What one run needs at every step.
struct RunParts
{
    const QString& apiKey;
    HttpClient& client;
    SearchHost& host;
    const QString& apiBase;
    const SearchOptions& options;
    // Sends the next keyword's search ahead, when there is one and the run goes on to it (one
    // details request per keyword only); called once a keyword's last response has arrived whole.
    const std::function<void()>& sendNextSearchAhead;
    // A further page of the current keyword sent ahead and not read yet: spent, so the run keeps
    // it even when it fails before reading it.
    std::optional<PageAhead>& pageAhead;
};

// Sends one request between its two events. An address that cannot be sent (a video id with a
// control character) makes no request and no events, so nothing counts it as spent; it fails
// with -1 as one without a response does.
HttpResponse Send(RequestKind kind, const QString& subject, const QString& address,
                  const RunParts& run)
{
    if (!HttpClient::CanSend(address))
        return {};
    run.host.RequestStarting(kind, subject);
    HttpResponse response = run.client.Get(address, [&run] { run.host.AwaitingResponse(); });
    run.host.RequestFinished(kind, subject, response.status, response.body, response.elapsedMs);
    return response;
}

// The question after a failed request; true for Yes.
bool AskAfterFailure(RequestKind kind, HttpResponse response, const RunParts& run)
{
    const FailedRequest failure{kind, response.status, std::move(response.body)};
    return run.host.AskYesNo(FailedRequestQuestion(failure), failure);
}

enum class Outcome
{
    Next,
    Leave
};

// A video of the keyword's search response, its record begun.
struct FoundVideo
{
    QString id;
    std::unique_ptr<VideoRecord> record;
};

// The channels of a keyword's rows, first seen first.
class SeenChannels
{
public:
    void Add(const QString& channelId)
    {
        if (!channelId.isEmpty() && !m_seen.contains(channelId)) {
            m_seen.insert(channelId);
            m_ids.append(channelId);
        }
    }
    const QStringList& Ids() const { return m_ids; }

private:
    QSet<QString> m_seen;
    QStringList m_ids;
};

void ShowNotExists(const QString& videoId, const RunParts& run)
{
    run.host.ShowMessage(QStringLiteral("Video with ID = ") + videoId +
                         QStringLiteral(" not exists"));
}

// Fills the record from one video of a details response and appends its row.
void AppendVideo(const JsonValue& video, std::unique_ptr<VideoRecord> record, SeenChannels& seen,
                 const RunParts& run)
{
    const JsonValue& snippet = RequireObject(video, QStringLiteral("snippet"), DetailsResponse);

    const QString publishedText =
        RequireMember(snippet, QStringLiteral("publishedAt"), DetailsResponse).Text();
    QDateTime published;
    if (!XmlDateTimeToLocal(publishedText, published))
        throw UserError(QStringLiteral("'%1' is not a valid date and time").arg(publishedText));
    record->uploaded = ShortDateText(published.date());

    ReadOptionalValues(video, snippet, *record);
    ReadStatistics(video, *record);

    RowExtras extras = ReadExtras(video, snippet);
    extras.published = published.toUTC();
    seen.Add(extras.channelId);
    run.host.AppendRow(std::move(record), std::move(extras));
    run.host.ProcessEvents();
}

// One details request for one video. Leave: No to the question after its failed request (the
// keyword is left).
Outcome HandleVideo(FoundVideo found, SeenChannels& seen, const RunParts& run)
{
    HttpResponse response = Send(RequestKind::Details, found.id,
                                 BuildDetailsAddress(found.id, run.apiKey, run.apiBase), run);
    if (response.status != 200)
        return AskAfterFailure(RequestKind::Details, std::move(response), run) ? Outcome::Next
                                                                               : Outcome::Leave;

    const JsonValue document = ParseJson(response.body);
    response.body.clear();
    if (RequireTotalResults(document, DetailsResponse) <= 0) {
        ShowNotExists(found.id, run);
        return Outcome::Next;
    }

    const JsonValue& items = RequireArray(document, QStringLiteral("items"), DetailsResponse);
    const JsonValue* video = items.At(0);
    if (!video || !video->IsObject())
        throw UserError(QStringLiteral("The video details response's \"items\" has no video"));
    AppendVideo(*video, std::move(found.record), seen, run);
    return Outcome::Next;
}

// The subscriber counts of the channels a channels response holds.
ChannelSizes ReadChannelSizes(const JsonValue& items)
{
    ChannelSizes sizes;
    for (int i = 0; i < items.Count(); ++i) {
        const JsonValue* channel = items.At(i);
        const JsonValue* id = channel->IsObject() ? channel->Member(QStringLiteral("id")) : nullptr;
        const JsonValue* statistics =
            channel->IsObject() ? FindObject(*channel, {"statistics"}) : nullptr;
        if (!id || !statistics)
            continue;
        if (OptionalText(statistics, "hiddenSubscriberCount") == QLatin1String("true")) {
            sizes.insert(id->Text(), std::nullopt);
            continue;
        }
        if (const JsonValue* count = statistics->Member(QStringLiteral("subscriberCount"))) {
            int64_t number = 0;
            if (ReadDecimalInt64(count->Text(), number) && number >= 0)
                sizes.insert(id->Text(), number);
        }
    }
    return sizes;
}

// The keyword's channels request. Whatever it gives, the run goes on: the host hears of it.
void FetchChannelSizes(const QString& keyword, const QStringList& channelIds, const RunParts& run)
{
    for (qsizetype first = 0; first < channelIds.size(); first += MaxIdsPerRequest) {
        ChannelsAnswer answer;
        answer.keyword = keyword;
        answer.channelIds = channelIds.mid(first, MaxIdsPerRequest);
        HttpResponse response =
            Send(RequestKind::Channels, answer.channelIds.join(QLatin1Char(',')),
                 BuildChannelsAddress(answer.channelIds, run.apiKey, run.apiBase), run);
        answer.status = response.status;
        // Whatever this response holds, the run goes on.
        if (first + MaxIdsPerRequest >= channelIds.size())
            run.sendNextSearchAhead();
        if (response.status == 200) {
            const JsonValue document = ParseJson(response.body);
            const JsonValue* items = document.Member(QStringLiteral("items"));
            answer.listed = items && items->IsArray();
            if (answer.listed)
                answer.sizes = ReadChannelSizes(*items);
        } else {
            answer.body = std::move(response.body);
        }
        run.host.ChannelsAnswered(answer);
    }
}

// One details request for several videos, in search order. Each is read from the response's
// video with its id; an id the response does not hold gives the "not exists" message, as a
// response without videos does for one. Leave: the request failed (the question was asked once,
// and either answer leaves the keyword: the request held its videos). arrived: called once the
// response has arrived whole, before its reading (sends the run's next search ahead).
Outcome HandleVideos(std::vector<FoundVideo>& videos, const std::function<void()>& arrived,
                     SeenChannels& seen, const RunParts& run)
{
    QStringList ids;
    for (const FoundVideo& found : videos) {
        if (!ids.contains(found.id))
            ids.append(found.id);
    }
    HttpResponse response = Send(RequestKind::Details, ids.join(QLatin1Char(',')),
                                 BuildBatchDetailsAddress(ids, run.apiKey, run.apiBase), run);
    if (response.status != 200) {
        AskAfterFailure(RequestKind::Details, std::move(response), run);
        return Outcome::Leave;
    }
    if (arrived)
        arrived();

    const JsonValue document = ParseJson(response.body);
    response.body.clear();
    QHash<QString, const JsonValue*> byId;
    if (RequireTotalResults(document, DetailsResponse) > 0) {
        const JsonValue& items = RequireArray(document, QStringLiteral("items"), DetailsResponse);
        for (int i = 0; i < items.Count(); ++i) {
            const JsonValue* video = items.At(i);
            const JsonValue* id = video->IsObject() ? video->Member(QStringLiteral("id")) : nullptr;
            if (id && !byId.contains(id->Text()))
                byId.insert(id->Text(), video);
        }
    }
    for (FoundVideo& found : videos) {
        if (const JsonValue* video = byId.value(found.id))
            AppendVideo(*video, std::move(found.record), seen, run);
        else
            ShowNotExists(found.id, run);
    }
    return Outcome::Next;
}

// One keyword's search over its pages: the pages kept for the line (a resumed line's, or a first
// page sent ahead before the run ended) are read first, the others asked for with the token of
// the page before.
class KeywordSearch
{
public:
    KeywordSearch(const QString& line, qsizetype lineIndex, const QString& keyword,
                  const ResumePoint* resumed, const QByteArray* keptFirstPage, const RunParts& run)
        : m_line(line), m_lineIndex(lineIndex), m_keyword(keyword), m_resumed(resumed),
          m_keptFirstPage(keptFirstPage), m_run(run),
          m_perKeyword(run.options.details == DetailsRequests::PerKeyword)
    {
    }

    // Leave: No to the question after a failed search request (the run ends).
    Outcome Run(int32_t& runningNumber)
    {
        bool more = true;
        while (more) {
            QByteArray body;
            bool failed = false;
            if (!NextPage(body, failed))
                return Outcome::Leave;
            if (failed)
                break; // Yes: the keyword ends with the videos it has
            const JsonValue document = ParseJson(body);
            body.clear();
            const int32_t total = RequireTotalResults(document, SearchResponse);
            if (m_pagesRead == 1)
                m_total = total;
            const JsonValue& items =
                RequireArray(document, QStringLiteral("items"), SearchResponse);
            const JsonValue* token = document.Member(QStringLiteral("nextPageToken"));
            m_token = token ? token->Text() : QString();

            const int takenBefore = m_taken;
            if (TakeElements(items, runningNumber) == Outcome::Leave)
                return Outcome::Next;
            more = !m_malformed && items.Count() > 0 && !m_token.isEmpty() &&
                   m_taken < m_run.options.results && m_taken > takenBefore;
            if (FetchBatches(more) == Outcome::Leave)
                return Outcome::Next;
        }
        if (FetchBatches(false) == Outcome::Leave)
            return Outcome::Next;
        if (m_malformed)
            throw *m_malformed;
        if (m_run.options.channelSizes && !m_seen.Ids().isEmpty())
            FetchChannelSizes(m_keyword, m_seen.Ids(), m_run);
        return Outcome::Next;
    }

private:
    // The kept body of a page (1 on) of the resumed line; nothing when it was not kept.
    const QByteArray* KeptPage(int page) const
    {
        if (page == 1)
            return m_keptFirstPage;
        if (!m_resumed || !m_resumed->searchBody)
            return nullptr;
        return page - 2 < m_resumed->laterPages.size() ? &m_resumed->laterPages[page - 2] : nullptr;
    }

    QString PageAddress(int page) const
    {
        if (page == 1)
            return BuildSearchAddress(m_line, m_run.apiKey, m_run.options, m_run.apiBase);
        return BuildSearchPageAddress(m_line, m_run.apiKey, m_run.options,
                                      std::min(m_run.options.results - m_taken, MaxResultsPerPage),
                                      m_token, m_run.apiBase);
    }

    // Reads the next page into body. False: No to the question after its failed request. failed:
    // its request failed and the answer was Yes.
    bool NextPage(QByteArray& body, bool& failed)
    {
        const int page = ++m_pagesRead;
        if (const QByteArray* kept = KeptPage(page)) {
            body = *kept;
            return true;
        }
        if (page > 1)
            m_run.host.PageStarting(m_lineIndex, page);
        m_run.pageAhead.reset();
        HttpResponse response = Send(RequestKind::Search, m_keyword, PageAddress(page), m_run);
        if (response.status != 200) {
            failed = true;
            return AskAfterFailure(RequestKind::Search, std::move(response), m_run);
        }
        body = std::move(response.body);
        return true;
    }

    // Sends the keyword's next page ahead, unless it is kept.
    void SendNextPageAhead()
    {
        const int page = m_pagesRead + 1;
        if (KeptPage(page))
            return;
        const QString address = PageAddress(page);
        if (m_run.client.SendAhead(address))
            m_run.pageAhead = PageAhead{m_lineIndex, page, address};
    }

    // Numbers the page's elements and fetches their details (one request per video), or gathers
    // them (per keyword). Leave: No to a video question (the keyword is left).
    Outcome TakeElements(const JsonValue& items, int32_t& runningNumber)
    {
        QStringList pageIds;
        for (int i = 0; i < items.Count(); ++i) {
            std::optional<QString> videoId;
            try {
                videoId = VideoIdOf(*items.At(i));
            } catch (const UserError& error) {
                if (!m_perKeyword)
                    throw;
                m_malformed = error;
                break;
            }
            if (videoId && m_earlierIds.contains(*videoId)) {
                DebugLog(QStringLiteral("Video %1 came again on page %2 of '%3': skipped")
                             .arg(*videoId)
                             .arg(m_pagesRead)
                             .arg(m_keyword));
                continue;
            }
            // Every other element takes a number, also one that is skipped, dropped or kept
            // already.
            ++runningNumber;
            ++m_taken;
            if (videoId)
                pageIds.append(*videoId);
            if (m_resumed && m_resumed->storedRanks.contains(runningNumber)) {
                m_seen.Add(m_resumed->storedChannelIds.value(runningNumber));
                continue;
            }
            if (!videoId)
                continue;

            FoundVideo found{*videoId, std::make_unique<VideoRecord>()};
            found.record->keyword = m_keyword;
            found.record->totalResults = m_total;
            found.record->rank = runningNumber;
            found.record->id = *videoId;
            if (m_perKeyword)
                m_batch.push_back(std::move(found));
            else if (HandleVideo(std::move(found), m_seen, m_run) == Outcome::Leave)
                return Outcome::Leave;
        }
        for (const QString& id : pageIds)
            m_earlierIds.insert(id);
        return Outcome::Next;
    }

    // Per keyword: sends the gathered videos' details requests, 50 ids each. While more pages
    // follow, only full requests go, and the next page goes out ahead of the last one's reading;
    // at the keyword's end the rest go too, and the next keyword's search ahead of the last.
    Outcome FetchBatches(bool morePages)
    {
        const size_t full = size_t(MaxIdsPerRequest);
        while (m_batch.size() >= (morePages ? full : size_t(1))) {
            const size_t count = std::min(m_batch.size(), full);
            std::vector<FoundVideo> part(std::make_move_iterator(m_batch.begin()),
                                         std::make_move_iterator(m_batch.begin() + count));
            m_batch.erase(m_batch.begin(), m_batch.begin() + count);
            std::function<void()> arrived;
            if (m_batch.size() < (morePages ? full : size_t(1))) {
                // With channel sizes on, the channels request comes last.
                if (morePages)
                    arrived = [this] { SendNextPageAhead(); };
                else if (!m_malformed && !m_run.options.channelSizes)
                    arrived = m_run.sendNextSearchAhead;
            }
            if (HandleVideos(part, arrived, m_seen, m_run) == Outcome::Leave)
                return Outcome::Leave;
        }
        return Outcome::Next;
    }

    const QString& m_line;
    const qsizetype m_lineIndex;
    const QString& m_keyword;
    const ResumePoint* m_resumed;
    const QByteArray* m_keptFirstPage; // the line's kept first page, or null
    const RunParts& m_run;
    const bool m_perKeyword;
    int32_t m_total = 0;                  // the first page's total results
    int m_pagesRead = 0;                  // pages read, kept ones included
    int m_taken = 0;                      // results numbered so far
    QString m_token;                      // the last page's nextPageToken
    QSet<QString> m_earlierIds;           // the videos of the pages before the current one
    SeenChannels m_seen;                  // the channels of the keyword's rows
    std::vector<FoundVideo> m_batch;      // per keyword: videos waiting for their details request
    std::optional<UserError> m_malformed; // per keyword: a malformed element, thrown once the
                                          // videos before it are fetched
};

} // namespace

RunOutcome RunSearch(const QStringList& lines, const QString& apiKey, HttpClient& client,
                     SearchHost& host, const QString& apiBase, const ResumePoint* resume,
                     const SearchOptions& givenOptions)
{
    // Every page of every keyword looks at the same times.
    const SearchOptions options = FixedAtStart(givenOptions, QDateTime::currentDateTimeUtc());
    RunOutcome outcome;
    int32_t runningNumber = resume ? resume->runningNumber : 0;
    int32_t numberBeforeLine = runningNumber;
    qsizetype lineIndex = resume ? std::max<qsizetype>(resume->lineIndex, 0) : 0;
    const auto searchAddress = [&](qsizetype line) {
        return BuildSearchAddress(lines.at(line), apiKey, options, apiBase);
    };
    // The search response a resumed run kept for a line, or null.
    const auto keptSearchOf = [resume](qsizetype line) -> const QByteArray* {
        if (!resume)
            return nullptr;
        if (line == resume->lineIndex && resume->searchBody)
            return &*resume->searchBody;
        const auto later = resume->laterSearchBodies.constFind(line);
        return later == resume->laterSearchBodies.cend() ? nullptr : &*later;
    };
    const std::function<void()> sendNextSearchAhead = [&] {
        const qsizetype next = NextKeywordLine(lines, lineIndex);
        if (options.details == DetailsRequests::PerKeyword && next >= 0 && !keptSearchOf(next) &&
            !host.StopRequested())
            client.SendAhead(searchAddress(next));
    };
    std::optional<PageAhead> pageAhead;
    const RunParts run{apiKey, client, host, apiBase, options, sendNextSearchAhead, pageAhead};
    try {
        for (; lineIndex < lines.size(); ++lineIndex) {
            const QString& line = lines.at(lineIndex);
            const QString keyword = KeywordOfLine(line);
            if (keyword.isEmpty())
                continue;

            numberBeforeLine = runningNumber;
            host.ProcessEvents();
            // A stop asked for once the keyword's search is out lets the keyword finish, as one
            // asked for while the search is waited for does.
            if (host.StopRequested() && !client.IsSentAhead(searchAddress(lineIndex))) {
                outcome.end = RunEnd::Stopped;
                outcome.nextLine = lineIndex;
                outcome.nextRunningNumber = runningNumber;
                return outcome;
            }

            host.KeywordStarting(lineIndex, keyword, runningNumber);
            const bool resumedLine = resume && lineIndex == resume->lineIndex;
            KeywordSearch search(line, lineIndex, keyword, resumedLine ? resume : nullptr,
                                 keptSearchOf(lineIndex), run);
            if (search.Run(runningNumber) == Outcome::Leave) {
                outcome.end = RunEnd::Declined;
                outcome.nextLine = lineIndex;
                outcome.nextRunningNumber = numberBeforeLine;
                return outcome;
            }
            ++outcome.keywordsDone;
        }
    } catch (const UserError& error) {
        // A search sent ahead was spent: it is kept and counted as that keyword's (or page's).
        if (pageAhead && client.IsSentAhead(pageAhead->address)) {
            host.PageStarting(pageAhead->line, pageAhead->page);
            Send(RequestKind::Search, KeywordOfLine(lines.at(pageAhead->line)), pageAhead->address,
                 run);
        } else if (const qsizetype next = NextKeywordLine(lines, lineIndex);
                   next >= 0 && client.IsSentAhead(searchAddress(next))) {
            const QString keyword = KeywordOfLine(lines.at(next));
            host.KeywordStarting(next, keyword, runningNumber);
            Send(RequestKind::Search, keyword, searchAddress(next), run);
        }
        outcome.end = RunEnd::Failed;
        outcome.message = error.Message();
        outcome.nextLine = lineIndex;
        outcome.nextRunningNumber = numberBeforeLine;
        return outcome;
    }
    outcome.end = RunEnd::Completed;
    outcome.nextLine = lines.size();
    outcome.nextRunningNumber = runningNumber;
    return outcome;
}
