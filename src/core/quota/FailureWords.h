#pragma once

#include "core/quota/QuotaDay.h"
#include "core/search/SearchRun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A failed request in plain words: our own line for the API's reason, and the API's message.

// Who the words are for: each names its own way to change the key.
enum class FailureReader
{
    Window,      // its Set/Change API key button
    CommandLine, // korvelo-cli's key commands
};

// Our words for a reason, empty for any other reason:
//   quotaExceeded, dailyLimitExceeded:
//     "The daily quota for this request type is used up; it resets at <clock>."
//   keyInvalid, API_KEY_INVALID: "The API key is not valid: check it with Set/Change API key."
//     in the window; on the command line "The API key is not valid: set a valid key with
//     'korvelo-cli key set' and check it with 'korvelo-cli key check'."
//   accessNotConfigured: "YouTube Data API v3 is not enabled for this key's project (after
//     enabling it, allow a few minutes)."
//   forbidden: "The API refused this request for this key."
//   backendError: "A temporary fault at the API; trying again later usually works."
// <clock> is the next midnight Pacific Time after now, in the display's zone and short time
// format (ClockText).
QString ReasonWords(const QString& reason, const QDateTime& now, const TimeDisplay& display,
                    FailureReader reader);

// What is shown for a failed response's body: our words for its reason (when it has some), then
// the API's message as plain text (when there is one). Reasons without words show the message
// alone. Empty for a body without an API error (not JSON, an HTML page, nothing).
QStringList FailureExplanation(const QByteArray& body, const QDateTime& now,
                               const TimeDisplay& display, FailureReader reader);

// The window's explanation as the question box's informative text: one line each.
QString FailureInformativeText(const QByteArray& body, const QDateTime& now,
                               const TimeDisplay& display);

// The command line's explanation as one line for a terminal (no line break at its end).
QString FailureLine(const QByteArray& body, const QDateTime& now, const TimeDisplay& display);

// The command line's line for a failed request: "no response from the API: check the network"
// for -1, else FailureLine of its body (empty when the body explains nothing).
QString FailedRequestLine(const FailedRequest& failure, const QDateTime& now,
                          const TimeDisplay& display);

// The public video whose details a key check asks for (one videos.list request, 1 unit).
inline constexpr char16_t KeyCheckVideoId[] = u"jNQXAC9IVRw";

// The result of a key check, one line without a line break: "key: ok" for status 200; for -1
// "no response from the API: check the network"; else FailureLine of the body (the command
// line's words), or "the API answered with status N" when the body gives neither reason nor
// message.
QString KeyCheckText(int status, const QByteArray& body, const QDateTime& now,
                     const TimeDisplay& display);

// The one line shown when a keyword's channels request did not give its channel sizes, without a
// line break; empty when it did:
// "No channel sizes for \"KEYWORD\": " then "no response from the API" (-1), "the response
// held no channel list" (200), or "the API answered with status N", and after ". " the failure's
// explanation (FailureExplanation, joined with blanks) when its body has one.
QString ChannelSizesProblem(const ChannelsAnswer& answer, const QDateTime& now,
                            const TimeDisplay& display, FailureReader reader);
