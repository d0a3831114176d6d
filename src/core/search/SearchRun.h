#pragma once

#include "search/RequestBuilding.h"
#include "uYouTubeData.h"

#include <QString>
#include <QStringList>

#include <memory>

class HttpClient;

// What the search run needs from whoever hosts it: the window, the command line, a test.
class SearchHost
{
public:
    virtual ~SearchHost() = default;

    // Lets pending events run (the window repaints; Cancel or a close may set the stop flag).
    virtual void ProcessEvents() = 0;
    virtual bool StopRequested() const = 0;
    // The Yes/No question; true for Yes.
    virtual bool AskYesNo(const QString& question) = 0;
    // A plain message with one OK button; returns when it is closed.
    virtual void ShowMessage(const QString& text) = 0;
    // Appends one row; the row takes the record.
    virtual void AppendRow(std::unique_ptr<TYouTubeItem> record) = 0;

    enum class Request
    {
        Search,
        Details
    };
    // Told just before each request is sent, for hosts that show progress.
    virtual void RequestStarting(Request kind) { Q_UNUSED(kind); }
};

// Searches every non-blank line and appends one row per video whose details arrived.
// Returns when every line was handled, when a stop was requested before a keyword, or after a
// No to the keyword-level question. Throws UserError when a required value of a response is
// missing or malformed; rows appended so far stay.
void RunSearch(const QStringList& lines, const QString& apiKey, HttpClient& client,
               SearchHost& host, const QString& apiBase = ApiBase());
