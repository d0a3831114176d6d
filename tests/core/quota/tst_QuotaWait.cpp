// Waiting for the quota's reset with a clock that moves only when slept on.

#include "ApiResponses.h"

#include "core/quota/QuotaWait.h"

#include <QtTest>

class QuotaWaitTest : public QObject
{
    Q_OBJECT

private slots:
    void waitsUntilJustAfterTheReset();
    void stopEndsTheWait();
    void dailyQuotaFailures_data();
    void dailyQuotaFailures();
};

void QuotaWaitTest::waitsUntilJustAfterTheReset()
{
    // 23:59:58 Pacific daylight time.
    SteppedQuotaClock clock(QDateTime(QDate(2024, 6, 2), QTime(6, 59, 58), Qt::UTC));
    // QuotaDayAt gives the quota day that holds an instant. In June its reset is 07:00 UTC, two
    // seconds after this clock's start.
    const QDateTime reset = QuotaDayAt(clock.NowUtc()).resetUtc;
    QCOMPARE(reset, QDateTime(QDate(2024, 6, 2), QTime(7, 0), Qt::UTC));
    // The stop callback never asks to stop, so the wait runs until the reset and reports success.
    QVERIFY(WaitForQuotaReset(clock, reset, [] { return false; }));
    QVERIFY(clock.NowUtc() > reset);
    // Waking may pass the reset, but by no more than six seconds.
    QVERIFY(clock.NowUtc() <= reset.addSecs(6));
    // The day that holds the clock now is the fresh one.
    QCOMPARE(QuotaDayAt(clock.NowUtc()).startUtc, reset);
    // 07:00 UTC falls at 09:00 in Berlin summer time; C locale gives the ISO date form.
    QCOMPARE(QuotaWaitLine(reset, TimeDisplay{QTimeZone("Europe/Berlin"), QLocale::c()}),
             QStringLiteral("Waiting until 2024-06-02 09:00 for the daily quota to reset "
                            "(midnight Pacific Time)."));
}

void QuotaWaitTest::stopEndsTheWait()
{
    SteppedQuotaClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    const QDateTime start = clock.NowUtc();
    int asked = 0;
    // Ctrl+C after three seconds of waiting.
    QVERIFY(!WaitForQuotaReset(clock, QuotaDayAt(start).resetUtc, [&] { return ++asked > 3; }));
    // The callback answers no three times and then yes, and the clock has moved three seconds. So
    // the wait sleeps one second between checks and returns false when stopped.
    QCOMPARE(start.secsTo(clock.NowUtc()), 3);
}

void QuotaWaitTest::dailyQuotaFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("daily");
    // Both quota reasons count as a daily quota failure for a search request. The same body on a
    // details request does not, nor does an empty body.
    QTest::newRow("quotaExceeded") << int(RequestKind::Search) << QuotaExceededBody() << true;
    QTest::newRow("dailyLimitExceeded")
        << int(RequestKind::Search) << DailyLimitExceededBody() << true;
    QTest::newRow("details") << int(RequestKind::Details) << QuotaExceededBody() << false;
    QTest::newRow("key invalid") << int(RequestKind::Search) << KeyInvalidBody() << false;
    QTest::newRow("no body") << int(RequestKind::Search) << QByteArray() << false;
}

void QuotaWaitTest::dailyQuotaFailures()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, body);
    QFETCH(bool, daily);
    // Every row uses status 403, so the result rests on the request kind and the body alone.
    QCOMPARE(IsDailyQuotaFailure(FailedRequest{RequestKind(kind), 403, body}), daily);
}

QTEST_GUILESS_MAIN(QuotaWaitTest)
#include "tst_QuotaWait.moc"
