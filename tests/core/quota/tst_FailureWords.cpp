/*
 * Checks how an API error body becomes words for a person: a line of the program's own words for
 * the error's reason, then the API's own message with its markup removed, with either one left out
 * when it is missing. The same body is read for the window and for the command line, and only the
 * words for a bad key differ between them. KeyCheckText wraps a status and a body into one line
 * for a key check. Each test fixes now and a display zone and locale, because the quota words name
 * the reset time in that zone.
 */
#include "core/quota/FailureWords.h"

#include <QtTest>

#include "ApiResponses.h"

namespace {

// The quota body's message as it should come out: the anchor markup around quota is removed and
// its text is kept.
const QString QuotaMessage =
    QStringLiteral("The request cannot be completed because you have exceeded your quota.");

} // namespace

class FailureWordsTest : public QObject
{
    Q_OBJECT

private slots:
    void explanation_data();
    void explanation();
    void wordsOfEachReader_data();
    void wordsOfEachReader();
    void longMessageKeepsTheLineShort();
    void keyCheckText_data();
    void keyCheckText();
};

void FailureWordsTest::explanation_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");

    // Each known reason gives two lines: these words, then the API's message.
    const QString quotaWords =
        QStringLiteral("The daily quota for this request type is used up; it resets at 09:00.");
    QTest::newRow("quotaExceeded") << QuotaExceededBody() << QStringList{quotaWords, QuotaMessage};
    QTest::newRow("dailyLimitExceeded")
        << DailyLimitExceededBody()
        << QStringList{quotaWords, QStringLiteral("Daily Limit Exceeded")};
    const QString keyWords =
        QStringLiteral("The API key is not valid: check it with Set/Change API key.");
    QTest::newRow("keyInvalid") << KeyInvalidBody() << QStringList{keyWords, KeyInvalidMessage};
    // ReasonWords gives the reason API_KEY_INVALID the same words as keyInvalid, as
    // wordsOfEachReader checks.
    QTest::newRow("API_KEY_INVALID")
        << BadRequestKeyInvalidBody()
        << QStringList{keyWords, QStringLiteral("API key not valid. Please pass a valid API key.")};
    QTest::newRow("accessNotConfigured")
        << AccessNotConfiguredBody()
        << QStringList{QStringLiteral("YouTube Data API v3 is not enabled for this key's project "
                                      "(after enabling it, allow a few minutes)."),
                       AccessNotConfiguredMessage};
    QTest::newRow("forbidden") << ForbiddenBody()
                               << QStringList{
                                      QStringLiteral("The API refused this request for this key."),
                                      QStringLiteral("The request is not properly authorized.")};
    QTest::newRow("backendError")
        << BackendErrorBody()
        << QStringList{
               QStringLiteral("A temporary fault at the API; trying again later usually works."),
               QStringLiteral("The service is currently unavailable.")};
    // The <b> tags are dropped from the message, but the text between them stays.
    QTest::newRow("unknown reason: the message alone")
        << ErrorBody("invalid", R"("Invalid <b>value</b> at 'id'")")
        << QStringList{QStringLiteral("Invalid value at 'id'")};
    QTest::newRow("known reason without a message: the words alone")
        << QByteArray(R"({"error":{"errors":[{"reason":"backendError"}]}})")
        << QStringList{
               QStringLiteral("A temporary fault at the API; trying again later usually works.")};
    QTest::newRow("no errors array: the message alone")
        << QByteArray(R"({"error":{"code":500,"message":"Internal error encountered."}})")
        << QStringList{QStringLiteral("Internal error encountered.")};
    // A body that is not a JSON error gives an empty list, so the informative text and the
    // one-line form are empty too.
    QTest::newRow("an HTML error page: nothing") << ErrorPageBody() << QStringList();
    QTest::newRow("not JSON: nothing") << QByteArray("Bad Gateway") << QStringList();
    QTest::newRow("no body: nothing") << QByteArray() << QStringList();
}

void FailureWordsTest::explanation()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    // 15 January, noon UTC: the quota resets at 08:00 UTC, 09:00 in Berlin.
    const QDateTime now(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    const TimeDisplay display{QTimeZone("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))};
    // Three views of one explanation: the window's list of lines, that list joined by line feeds,
    // and the command-line list joined by spaces into a single line.
    QCOMPARE(FailureExplanation(body, now, display, FailureReader::Window), lines);
    QCOMPARE(FailureInformativeText(body, now, display), lines.join(QLatin1Char('\n')));
    QCOMPARE(
        FailureLine(body, now, display),
        FailureExplanation(body, now, display, FailureReader::CommandLine).join(QLatin1Char(' ')));
    // No line may keep an anchor or a closing tag, nor a control character such as a line feed or
    // DEL, so a line never breaks in two when it is shown.
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(QLatin1String("<a")) && !line.contains(QLatin1String("</")),
                 qPrintable(line));
        for (const QChar c : line)
            QVERIFY(c.unicode() >= 0x20 && c.unicode() != 0x7F);
    }
}

void FailureWordsTest::wordsOfEachReader_data()
{
    // ReasonWords is checked alone, without a message. A reason it doesn't know gives an empty
    // string for both readers.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("commandLine");

    // Each names the way it has to change the key.
    const QString windowKeyWords =
        QStringLiteral("The API key is not valid: check it with Set/Change API key.");
    const QString commandLineKeyWords =
        QStringLiteral("The API key is not valid: set a valid key with 'korvelo-cli key set' "
                       "and check it with 'korvelo-cli key check'.");
    QTest::newRow("keyInvalid") << "keyInvalid" << windowKeyWords << commandLineKeyWords;
    QTest::newRow("API_KEY_INVALID") << "API_KEY_INVALID" << windowKeyWords << commandLineKeyWords;
    // The other words are the same for both.
    const QString quotaWords =
        QStringLiteral("The daily quota for this request type is used up; it resets at 09:00.");
    QTest::newRow("quotaExceeded") << "quotaExceeded" << quotaWords << quotaWords;
    const QString notEnabled = QStringLiteral("YouTube Data API v3 is not enabled for this key's "
                                              "project (after enabling it, allow a few minutes).");
    QTest::newRow("accessNotConfigured") << "accessNotConfigured" << notEnabled << notEnabled;
    const QString refused = QStringLiteral("The API refused this request for this key.");
    QTest::newRow("forbidden") << "forbidden" << refused << refused;
    QTest::newRow("a reason without words") << "invalid" << QString() << QString();
}

void FailureWordsTest::wordsOfEachReader()
{
    QFETCH(QString, reason);
    QFETCH(QString, window);
    QFETCH(QString, commandLine);
    const QDateTime now(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    const TimeDisplay display{QTimeZone("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))};
    QCOMPARE(ReasonWords(reason, now, display, FailureReader::Window), window);
    QCOMPARE(ReasonWords(reason, now, display, FailureReader::CommandLine), commandLine);
}

void FailureWordsTest::keyCheckText_data()
{
    // KeyCheckText turns a key check's status and body into one line. 200 gives the ok text and -1
    // means no response. A JSON error gives the command-line words and the message joined by a
    // space. Any other body falls back to the status number.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("200") << 200 << QByteArray("{}") << "key: ok";
    QTest::newRow("no response") << -1 << QByteArray()
                                 << "no response from the API: check the network";
    QTest::newRow("key not valid")
        << 400 << BadRequestKeyInvalidBody()
        << "The API key is not valid: set a valid key with 'korvelo-cli key set' and check it "
           "with 'korvelo-cli key check'. API key not valid. Please pass a valid API key.";
    // Now is in July for this row. The reset is at 07:00 UTC under Pacific summer time, which is
    // 09:00 in Berlin summer time: the same clock as the January rows.
    QTest::newRow("quota used up")
        << 403 << QuotaExceededBody()
        << "The daily quota for this request type is used up; it resets at 09:00. " + QuotaMessage;
    QTest::newRow("an HTML page") << 502 << ErrorPageBody() << "the API answered with status 502";
    QTest::newRow("no body") << 404 << QByteArray() << "the API answered with status 404";
}

void FailureWordsTest::keyCheckText()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    const QDateTime now(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);
    const TimeDisplay display{QTimeZone("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))};
    QCOMPARE(KeyCheckText(status, body, now, display), text);
}

void FailureWordsTest::longMessageKeepsTheLineShort()
{
    // A long body with a long message: the explanation stays short.
    const QByteArray body = ErrorBody("forbidden", "\"" + QByteArray(100000, 'z') + "\"");
    const TimeDisplay display{QTimeZone("UTC"), QLocale(QStringLiteral("en_GB"))};
    QVERIFY(FailureLine(body, QDateTime::currentDateTimeUtc(), display).size() < 600);
}

QTEST_GUILESS_MAIN(FailureWordsTest)
#include "tst_FailureWords.moc"
