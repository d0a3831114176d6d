/*
 * Checks how API error bodies are read and shown. ReadApiError picks a reason and a message out of
 * a JSON error body. ReasonKind sorts reasons into a few kinds by exact, case-sensitive match.
 * PlainMessageText turns message markup into one line of plain text: it strips tags, decodes
 * entities, escapes control and bidirectional characters, and cuts at MaxApiMessageLength. Sample
 * bodies come from the ApiResponses helpers, which the quota wait test also uses.
 */
#include "core/search/ApiError.h"

#include <QtTest>

#include "ApiResponses.h"

namespace {

// The message that QuotaExceededBody carries.
const QString QuotaMessage =
    QStringLiteral("The request cannot be completed because you have exceeded your quota.");

} // namespace

class ApiErrorTest : public QObject
{
    Q_OBJECT

private slots:
    void readsReasonAndMessage_data();
    void readsReasonAndMessage();
    void plainMessageText_data();
    void plainMessageText();
    void longMessageIsCut();
    void reasonKind_data();
    void reasonKind();
};

void ApiErrorTest::readsReasonAndMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    QTest::newRow("quotaExceeded") << QuotaExceededBody() << "quotaExceeded" << QuotaMessage;
    QTest::newRow("dailyLimitExceeded") << DailyLimitExceededBody() << "dailyLimitExceeded"
                                        << "Daily Limit Exceeded";
    QTest::newRow("keyInvalid, API_KEY_INVALID in details too")
        << KeyInvalidBody() << "keyInvalid" << KeyInvalidMessage;
    QTest::newRow("keyInvalid, older form")
        << ErrorBody("keyInvalid", R"("Bad Request")") << "keyInvalid"
        << "Bad Request";
    // The reason in details is chosen over badRequest in errors. In the next row the reason in
    // errors is chosen over SERVICE_DISABLED in details, so neither place always wins.
    QTest::newRow("API_KEY_INVALID in details wins over badRequest")
        << BadRequestKeyInvalidBody() << "API_KEY_INVALID"
        << "API key not valid. Please pass a valid API key.";
    QTest::newRow("accessNotConfigured wins over SERVICE_DISABLED")
        << AccessNotConfiguredBody() << "accessNotConfigured" << AccessNotConfiguredMessage;
    QTest::newRow("forbidden") << ForbiddenBody() << "forbidden"
                               << "The request is not properly authorized.";
    QTest::newRow("backendError") << BackendErrorBody() << "backendError"
                                  << "The service is currently unavailable.";
    // No reason here has a known kind, so the first one in errors is taken.
    QTest::newRow("unknown reason: the first one given")
        << QByteArray(
               R"({"error":{"code":400,"message":"Invalid value","errors":[{"reason":"invalid"},{"reason":"other"}]}})")
        << "invalid"
        << "Invalid value";
    QTest::newRow("reason in details only")
        << QByteArray(
               R"({"error":{"code":400,"message":"API key expired.","details":[{"@type":"x","reason":"API_KEY_EXPIRED"}]}})")
        << "API_KEY_EXPIRED"
        << "API key expired.";
    // With no errors array the reason is empty, but the top message is still read.
    QTest::newRow("no errors array")
        << QByteArray(
               R"({"error":{"code":500,"message":"Internal error encountered.","status":"INTERNAL"}})")
        << ""
        << "Internal error encountered.";
    QTest::newRow("letter case of a reason counts")
        << ErrorBody("QuotaExceeded", R"("m")") << "QuotaExceeded"
        << "m";
    // With no top message, the first error's message is used and its entities are decoded.
    QTest::newRow("message from the first error when the top one is missing")
        << QByteArray(R"({"error":{"errors":[{"reason":"forbidden","message":"Nope &amp; no"}]}})")
        << "forbidden"
        << "Nope & no";
    // A top message that is not a string counts as missing; a reason that is not a string is
    // skipped, and the next reason is taken.
    QTest::newRow("a message that is not a string")
        << QByteArray(
               R"({"error":{"message":42,"errors":[{"reason":"forbidden","message":"Text"}]}})")
        << "forbidden"
        << "Text";
    QTest::newRow("a reason that is not a string is none")
        << QByteArray(
               R"({"error":{"message":"M","errors":[{"reason":7},{"reason":"backendError"}]}})")
        << "backendError"
        << "M";
    // An errors value that is an object, not an array, yields no reason.
    QTest::newRow("errors not an array")
        << QByteArray(R"({"error":{"message":"M","errors":{"reason":"forbidden"}}})") << ""
        << "M";
    // When "error" appears twice, only the first is read.
    QTest::newRow("first of two error members counts")
        << QByteArray(
               R"({"error":{"message":"first"},"error":{"message":"second","errors":[{"reason":"forbidden"}]}})")
        << ""
        << "first";
    // A body that breaks off still gives the reason and message read before the break.
    QTest::newRow("JSON that breaks off keeps what came before")
        << QByteArray(R"({"error":{"code":403,"message":"Cut","errors":[{"reason":"quotaExceeded")")
        << "quotaExceeded"
        << "Cut";
    QTest::newRow("error is a string") << QByteArray(R"({"error":"invalid_request"})") << ""
                                       << "";
    QTest::newRow("a success body")
        << QByteArray(R"({"pageInfo":{"totalResults":1},"items":[]})") << ""
        << "";
    QTest::newRow("an HTML error page") << ErrorPageBody() << ""
                                        << "";
    QTest::newRow("not JSON") << QByteArray("Service Unavailable") << ""
                              << "";
    QTest::newRow("empty") << QByteArray() << ""
                           << "";
    // One byte that is not valid UTF-8 makes the whole body yield nothing.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"error\":{\"message\":\"a\xff\"}}") << ""
                                   << "";
}

void ApiErrorTest::readsReasonAndMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    const ApiError error = ReadApiError(body);
    QCOMPARE(error.reason, reason);
    QCOMPARE(error.message, message);
}

void ApiErrorTest::reasonKind_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<ApiReason>("kind");

    // Both quota reasons map to QuotaUsedUp. Matching is exact, so "QuotaExceeded" falls to Other.
    QTest::newRow("quotaExceeded") << "quotaExceeded" << ApiReason::QuotaUsedUp;
    QTest::newRow("dailyLimitExceeded") << "dailyLimitExceeded" << ApiReason::QuotaUsedUp;
    QTest::newRow("keyInvalid") << "keyInvalid" << ApiReason::KeyInvalid;
    QTest::newRow("API_KEY_INVALID") << "API_KEY_INVALID" << ApiReason::KeyInvalid;
    QTest::newRow("accessNotConfigured") << "accessNotConfigured" << ApiReason::NotEnabled;
    QTest::newRow("forbidden") << "forbidden" << ApiReason::Refused;
    QTest::newRow("backendError") << "backendError" << ApiReason::Temporary;
    // SERVICE_DISABLED has no kind of its own, even though it appears in real bodies.
    QTest::newRow("another reason") << "SERVICE_DISABLED" << ApiReason::Other;
    QTest::newRow("letter case counts") << "QuotaExceeded" << ApiReason::Other;
    QTest::newRow("none") << "" << ApiReason::Other;
}

void ApiErrorTest::reasonKind()
{
    QFETCH(QString, reason);
    QFETCH(ApiReason, kind);
    QCOMPARE(ReasonKind(reason), kind);
}

void ApiErrorTest::plainMessageText_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");

    QTest::newRow("plain stays") << "Daily Limit Exceeded"
                                 << "Daily Limit Exceeded";
    QTest::newRow("a link loses its tags")
        << R"(exceeded your <a href="/youtube/v3/getting-started#quota">quota</a>.)"
        << "exceeded your quota.";
    QTest::newRow("tags in any case, with attributes")
        << R"(<B>bold</B> <SPAN class='x'>span</SPAN>)"
        << "bold span";
    // Break and paragraph tags leave a blank, unlike other tags; whitespace is then collapsed to
    // one blank.
    QTest::newRow("line-breaking tags leave a blank") << "one<br>two<br/>three<p>four</p>five"
                                                      << "one two three four five";
    QTest::newRow("comments go") << "a<!-- hidden -->b"
                                 << "ab";
    QTest::newRow("entities decoded") << "Tom &amp; Jerry &quot;x&quot; &apos;y&apos; a&nbsp;b"
                                      << "Tom & Jerry \"x\" 'y' a b";
    QTest::newRow("numeric entities")
        << "&#39;x&#39; &#x263A; &#X263a;" << QString::fromUtf8("'x' \u263A \u263A");
    // Entities are decoded after tags are removed, and the decoded text is never read again as
    // markup.
    QTest::newRow("encoded markup stays text, never a tag")
        << "&lt;b&gt;not bold&lt;/b&gt; &lt;script&gt;"
        << "<b>not bold</b> <script>";
    QTest::newRow("unknown entity and lone ampersand stay") << "&bogus; A & B &;"
                                                            << "&bogus; A & B &;";
    // Code 0, a lone surrogate and codes above U+10FFFF each become U+FFFD.
    QTest::newRow("entity for an impossible code")
        << "&#0;&#xD800;&#x110000;" << QString::fromUtf8("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("a less-than sign that starts no tag") << "a < b and 3<4"
                                                         << "a < b and 3<4";
    // A "<" that starts no complete tag is kept as text.
    QTest::newRow("an unclosed tag stays text") << "x <a href"
                                                << "x <a href";
    // Runs of white space, line breaks included, become one blank, and the ends are trimmed.
    QTest::newRow("white space made one blank") << "  a \t b\r\n\nc  "
                                                << "a b c";
    // C0 controls, DEL and C1 controls are written as \x with two lowercase hex digits.
    QTest::newRow("control characters escaped")
        << QStringLiteral("red\x1b[31m bell\x07 del\x7f c1\u009b end")
        << "red\\x1b[31m bell\\x07 del\\x7f c1\\x9b end";
    // Escaping runs after entity decoding, so an encoded control character is caught too.
    QTest::newRow("an entity that decodes to a control character is escaped")
        << "a&#27;]0;title&#7;b"
        << "a\\x1b]0;title\\x07b";
    QTest::newRow("bidirectional overrides and isolates escaped")
        << QStringLiteral(u"key \u202eexe.txt\u202c and \u2067isolated\u2069")
        << "key \\u202eexe.txt\\u202c and \\u2067isolated\\u2069";
    QTest::newRow("an entity that decodes to an override is escaped") << "a&#x202E;b&#8238;c"
                                                                      << "a\\u202eb\\u202ec";
    // An existing backslash is not doubled, so this text reads the same as an escaped ESC.
    QTest::newRow("a backslash stays") << "C:\\x1b"
                                       << "C:\\x1b";
    QTest::newRow("empty") << ""
                           << "";
}

void ApiErrorTest::plainMessageText()
{
    QFETCH(QString, markup);
    QFETCH(QString, plain);
    QCOMPARE(PlainMessageText(markup), plain);
}

void ApiErrorTest::longMessageIsCut()
{
    // 100 characters over the limit: the result is MaxApiMessageLength characters plus an
    // ellipsis.
    const QString longText = QString(MaxApiMessageLength + 100, QLatin1Char('x'));
    const QString cut = PlainMessageText(longText);
    QCOMPARE(cut.size(), MaxApiMessageLength + 1);
    QVERIFY(cut.endsWith(QChar(0x2026)));

    // A character outside the basic plane at the cut is never split.
    const QString emoji = QString::fromUtf8("\U0001F600");
    // The first emoji's surrogate pair would straddle the limit, so both halves are dropped. That
    // leaves the MaxApiMessageLength-1 letters plus the ellipsis, one character shorter than a
    // plain cut.
    const QString pairs = QString(MaxApiMessageLength - 1, QLatin1Char('y')) + emoji + emoji;
    const QString cutPairs = PlainMessageText(pairs);
    QCOMPARE(cutPairs, QString(MaxApiMessageLength - 1, QLatin1Char('y')) + QChar(0x2026));
}

QTEST_GUILESS_MAIN(ApiErrorTest)
#include "tst_ApiError.moc"
