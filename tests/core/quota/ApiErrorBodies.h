/*
 * Error bodies held as constants for tests of how API failures are read. Most are JSON error
 * objects with the reason in error.errors[].reason, some with a status and a details list as well;
 * one is an HTML page, and WithMessage builds small bodies on demand. Key order, spacing and
 * fields differ from body to body, so a reader of them can't rely on one layout.
 */
#pragma once

#include <QByteArray>

// Error bodies shaped as the API sends them.
namespace ErrorBodies {

const QByteArray QuotaExceeded =
    R"({
  "error": {
    "code": 403,
    "message": "The request cannot be completed because you have exceeded your \u003ca href=\"/youtube/v3/getting-started#quota\"\u003equota\u003c/a\u003e.",
    "errors": [
      {
        "message": "The request cannot be completed because you have exceeded your \u003ca href=\"/youtube/v3/getting-started#quota\"\u003equota\u003c/a\u003e.",
        "domain": "youtube.quota",
        "reason": "quotaExceeded"
      }
    ]
  }
})";

const QByteArray DailyLimitExceeded =
    R"({"error":{"errors":[{"domain":"usageLimits","reason":"dailyLimitExceeded","message":"Daily Limit Exceeded"}],"code":403,"message":"Daily Limit Exceeded"}})";

const QByteArray KeyInvalid =
    R"({"error":{"errors":[{"domain":"usageLimits","reason":"keyInvalid","message":"Bad Request"}],"code":400,"message":"Bad Request"}})";

// Its errors entry says badRequest; the reason naming the invalid key is only in the details list.
const QByteArray ApiKeyInvalid =
    R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","errors":[{"message":"API key not valid. Please pass a valid API key.","domain":"global","reason":"badRequest"}],"status":"INVALID_ARGUMENT","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"API_KEY_INVALID","domain":"googleapis.com","metadata":{"service":"youtube.googleapis.com"}}]}})";

// The top-level message is longer than the one in errors[0].
const QByteArray AccessNotConfigured =
    R"({"error":{"code":403,"message":"YouTube Data API v3 has not been used in project 123456 before or it is disabled. Enable it by visiting https://console.developers.google.com/apis/api/youtube.googleapis.com/overview?project=123456 then retry.","errors":[{"message":"YouTube Data API v3 has not been used in project 123456 before or it is disabled.","domain":"usageLimits","reason":"accessNotConfigured","extendedHelp":"https://console.developers.google.com"}],"status":"PERMISSION_DENIED","details":[{"@type":"type.googleapis.com/google.rpc.ErrorInfo","reason":"SERVICE_DISABLED","domain":"googleapis.com"}]}})";

const QByteArray Forbidden =
    R"({"error":{"code":403,"message":"The request is not properly authorized.","errors":[{"message":"The request is not properly authorized.","domain":"youtube.common","reason":"forbidden"}]}})";

const QByteArray BackendError =
    R"({"error":{"code":503,"message":"The service is currently unavailable.","errors":[{"message":"The service is currently unavailable.","domain":"global","reason":"backendError"}],"status":"UNAVAILABLE"}})";

// Not JSON at all: an ordinary concatenated string, with the status only in the page text.
const QByteArray HtmlPage =
    "<!DOCTYPE html>\n<html lang=en><meta charset=utf-8><title>Error 502 (Server Error)!!1</title>"
    "<p><b>502.</b> <ins>That's an error.</ins><p>The server encountered a temporary error.";

// jsonMessage goes in verbatim, so it must be a JSON value with its own quotes, while reason goes
// between quotes unescaped. WithMessage("invalid", "\"x\"") gives
// {"error":{"code":400,"message":"x","errors":[{"reason":"invalid"}]}}.
inline QByteArray WithMessage(const QByteArray& reason, const QByteArray& jsonMessage)
{
    return R"({"error":{"code":400,"message":)" + jsonMessage + R"(,"errors":[{"reason":")" +
           reason + R"("}]}})";
}

} // namespace ErrorBodies
