#pragma once

#include <QByteArray>
#include <QString>

// The reasons in the API's error bodies that the program tells apart, each with words of its own
// where a failure is shown (FailureWords).
enum class ApiReason
{
    Other,
    QuotaUsedUp, // quotaExceeded, dailyLimitExceeded
    KeyInvalid,  // keyInvalid, API_KEY_INVALID
    NotEnabled,  // accessNotConfigured
    Refused,     // forbidden
    Temporary,   // backendError
};

// The kind of a reason as the API writes it (exact letter case).
ApiReason ReasonKind(const QString& reason);

// What a failed response's body says, read from the API's error JSON:
// {"error": {"code", "message", "errors": [{"message", "domain", "reason"}], "status",
//            "details": [{"@type", "reason"}]}}
struct ApiError
{
    // The first reason in error.errors[].reason, then error.details[].reason, that the program
    // tells apart (ReasonKind); else the first reason given; empty when the body gives none.
    QString reason;
    // error.message (else the first error.errors[].message) as plain text (PlainMessageText);
    // empty when there is none.
    QString message;
};

// Reads the body; a body that is not JSON (an HTML error page, nothing at all) or has no "error"
// object gives an empty ApiError.
ApiError ReadApiError(const QByteArray& body);

// The longest API message shown, in characters, before "…".
constexpr qsizetype MaxApiMessageLength = 500;

// Markup as one line of plain text: tags removed, character entities decoded (&amp; &lt; &gt;
// &quot; &apos; &nbsp; and numeric ones; unknown ones stay as written), runs of white space
// made one blank, trimmed, cut after MaxApiMessageLength characters with "…" added, and
// control characters escaped as a terminal needs them (EscapeControlCharacters). The result is
// meant for plain-text display only: a decoded "&lt;b&gt;" stays the text "<b>".
QString PlainMessageText(const QString& markup);
