#pragma once

#include "core/VideoRecord.h"
#include "core/search/ChannelSizes.h"
#include "core/search/RequestBuilding.h"
#include "core/search/SearchOptions.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class HttpClient;

enum class RequestKind
{
    Search,
    Details, // one video's details, or several videos' in one request
    Channels // the subscriber counts of a keyword's channels (never asks a question)
};

// A request that did not give status 200, as the question after it sees it.
struct FailedRequest
{
    RequestKind kind = RequestKind::Search;
    int status = -1; // -1: no response arrived
    QByteArray body; // the failed response's body (the API's error JSON), empty without one
};

// The question after a failed request, exactly as the window asks it:
// "Abnormal termination of HTTP Request. Response code: <status>.\r\nWould you like to continue
// to handle next keywords?" for a search, "... to handle next video?" for details.
QString FailedRequestQuestion(const FailedRequest& failure);

enum class RunEnd
{
    Completed, // every line handled
    Stopped,   // a stop was requested before a keyword
    Declined,  // No to the question after a failed search request
    Failed     // a required value of a response was missing or malformed (message set)
};

struct RunOutcome
{
    RunEnd end = RunEnd::Completed;
    QString message;               // Failed: the error box's message (no full stop added)
    int keywordsDone = 0;          // non-blank lines handled to their end in this call
    qsizetype nextLine = 0;        // index of the first line not handled to its end (lines.size()
                                   // when Completed): where a continuation starts
    int32_t nextRunningNumber = 0; // the running number before nextLine
};

// Where a continued run picks up. Without one the run starts at line 0 with number 0.
struct ResumePoint
{
    qsizetype lineIndex = 0;                  // first line to handle
    int32_t runningNumber = 0;                // the running number before that line
    std::optional<QByteArray> searchBody;     // that line's kept search response (it had status
                                              // 200): read instead of sending its search again
    QList<QByteArray> laterPages;             // with searchBody, that line's further search pages
                                              // kept (status 200), from the second on, in order:
                                              // read instead of asked again
    QSet<int32_t> storedRanks;                // that line's elements whose rows are kept already:
                                              // not fetched again (their numbers are still taken)
    QHash<int32_t, QString> storedChannelIds; // the channel of each of those rows that has one:
                                              // its size is asked for again with the line's
    // Later lines' kept search responses (status 200), as a search sent ahead before the run
    // ended leaves one: read instead of sending those searches again. By line index.
    QHash<qsizetype, QByteArray> laterSearchBodies;
};

// What a keyword's channels request gave (channel sizes on).
struct ChannelsAnswer
{
    QString keyword;        // the trimmed keyword
    QStringList channelIds; // asked for, in the order first seen among the keyword's rows
    int status = -1;        // 200, a failed request's status, -1 without a response
    QByteArray body;        // a failed response's body (the API's error JSON)
    bool listed = false;    // the response held a channel list ("items"); sizes come from it
    ChannelSizes sizes;     // the channels it held; empty when it failed

    // False when the keyword's channel sizes stay unknown: a failed request or a 200 without
    // a channel list.
    bool Answered() const { return status == 200 && listed; }
};

// What the search run needs from whoever hosts it: the window, the command line, a test, or an
// observer in between (see ForwardingHost).
class SearchHost
{
public:
    virtual ~SearchHost() = default;

    // Lets pending events run (the window repaints; Cancel or a close may set the stop flag).
    virtual void ProcessEvents() = 0;
    virtual bool StopRequested() const = 0;
    // The Yes/No question after a failed request; true for Yes. question is
    // FailedRequestQuestion(failure).
    virtual bool AskYesNo(const QString& question, const FailedRequest& failure) = 0;
    // A plain message with one OK button; returns when it is closed.
    virtual void ShowMessage(const QString& text) = 0;
    // Appends one row; the row takes the record.
    virtual void AppendRow(std::unique_ptr<VideoRecord> record) = 0;
    // Appends one row with what it carries beside its record; the run calls this one. The
    // default drops the extras, for hosts that keep the record only. A host that overrides
    // either form brings the other into view with "using SearchHost::AppendRow;".
    virtual void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras)
    {
        Q_UNUSED(extras);
        AppendRow(std::move(record));
    }

    // A non-blank line is about to be searched (after the stop check). keyword: the line
    // trimmed. runningNumber: the number before its first element.
    virtual void KeywordStarting(qsizetype lineIndex, const QString& keyword, int32_t runningNumber)
    {
        Q_UNUSED(lineIndex);
        Q_UNUSED(keyword);
        Q_UNUSED(runningNumber);
    }
    // A further page of the current keyword's search (page 2 on) is about to be asked, after the
    // keyword's KeywordStarting: its search request follows.
    virtual void PageStarting(qsizetype lineIndex, int page)
    {
        Q_UNUSED(lineIndex);
        Q_UNUSED(page);
    }
    // Just before a request is sent. subject: the trimmed keyword (Search), the video id or the
    // ids joined with commas (Details), the channel ids joined with commas (Channels); never the
    // address, which holds the API key. A request whose address cannot be
    // sent (HttpClient::CanSend) has neither event: it never left the machine and spent nothing;
    // its question shows -1.
    virtual void RequestStarting(RequestKind kind, const QString& subject)
    {
        Q_UNUSED(kind);
        Q_UNUSED(subject);
    }
    // The request has gone out and the run waits for its response: work that need not come
    // before the request (the history's commit) overlaps its round trip here. Once per request,
    // between its two events.
    virtual void AwaitingResponse() {}
    // Just after a request ended, before its body is read. status and body as in
    // FailedRequest (for a 200 also); elapsedMs: the request's wall time.
    virtual void RequestFinished(RequestKind kind, const QString& subject, int status,
                                 const QByteArray& body, qint64 elapsedMs)
    {
        Q_UNUSED(kind);
        Q_UNUSED(subject);
        Q_UNUSED(status);
        Q_UNUSED(body);
        Q_UNUSED(elapsedMs);
    }
    // After a keyword's channels request (channel sizes on), answered or not: the run goes on
    // either way, without a question. Its request has had its two events before.
    virtual void ChannelsAnswered(const ChannelsAnswer& answer) { Q_UNUSED(answer); }
};

// Forwards every call to another host. Observers (the history recorder, the quota meter) derive
// from it, override what they watch and call the base so the inner host still sees every call.
// An observer of rows overrides both forms of AppendRow: the run uses the one with extras.
class ForwardingHost : public SearchHost
{
public:
    explicit ForwardingHost(SearchHost& inner) : m_inner(inner) {}

    void ProcessEvents() override;
    bool StopRequested() const override;
    bool AskYesNo(const QString& question, const FailedRequest& failure) override;
    void ShowMessage(const QString& text) override;
    void AppendRow(std::unique_ptr<VideoRecord> record) override;
    void AppendRow(std::unique_ptr<VideoRecord> record, RowExtras extras) override;
    void KeywordStarting(qsizetype lineIndex, const QString& keyword,
                         int32_t runningNumber) override;
    void PageStarting(qsizetype lineIndex, int page) override;
    void RequestStarting(RequestKind kind, const QString& subject) override;
    void AwaitingResponse() override;
    void RequestFinished(RequestKind kind, const QString& subject, int status,
                         const QByteArray& body, qint64 elapsedMs) override;
    void ChannelsAnswered(const ChannelsAnswer& answer) override;

protected:
    SearchHost& Inner() const { return m_inner; }

private:
    SearchHost& m_inner;
};

// Searches every non-blank line and appends one row per video whose details arrived, from
// resume's line and number when one is given. options: the region, language, upload times,
// length and order go into every search; details per keyword asks for a keyword's videos in
// requests of up to 50 (rows, numbers and messages as with one request per video for the same
// answers; a failed request asks the video question once and either answer goes on with the next
// keyword); channel sizes adds one channels request after each keyword's details. At the
// defaults the requests are the plain ones.
// Results past 50 come in pages: while fewer results than asked for have come and the last page
// had a nextPageToken, held items and brought a result not seen before, the next page is asked
// for the rest (up to 50) with that token. Numbers run on across pages; a video that an earlier
// page of the keyword held already takes no number and gets no row (a debug line says so). A
// later page's failed request asks the keyword question: Yes ends the keyword with the videos
// it has, anything else ends the run. Ends when every line was handled (Completed),
// when a stop was requested before a keyword (Stopped), after a No to the question that follows
// a failed search request (Declined), or when a required value of a response is missing or
// malformed (Failed, with the message; a UserError a host throws ends the run the same way).
// Rows appended so far stay. Other exceptions (out of memory) pass through.
RunOutcome RunSearch(const QStringList& lines, const QString& apiKey, HttpClient& client,
                     SearchHost& host, const QString& apiBase = ApiBase(),
                     const ResumePoint* resume = nullptr, const SearchOptions& options = {});
