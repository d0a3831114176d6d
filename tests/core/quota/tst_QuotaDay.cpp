/*
 * Checks QuotaDayAt, which gives the quota day around a moment as a half-open span in UTC, from
 * one midnight in Pacific Time to the next. It also checks ClockText and IsoMinuteText, which show
 * the reset moment in a display's zone and locale. Rows state now and the expected boundaries in
 * UTC through Utc, so the machine's own zone doesn't shift them. machineIsInTokyo checks the run's
 * zone, because the local-time rows and resetInMachineZone depend on it.
 */
#include "core/quota/QuotaDay.h"

#include <QtTest>

// Runs with TZ=Asia/Tokyo: the machine is nine hours east of UTC, all year, while the quota
// day follows Pacific Time with its daylight-saving rules.
class QuotaDayTest : public QObject
{
    Q_OBJECT

private slots:
    void machineIsInTokyo();
    void dayBoundaries_data();
    void dayBoundaries();
    void nowInAnyTimeSpec_data();
    void nowInAnyTimeSpec();
    void resetClock_data();
    void resetClock();
    void resetInMachineZone();
};

namespace {

QDateTime Utc(const char* iso)
{
    // Text without an offset is read as local (Tokyo) time, and setting the spec to UTC then keeps
    // the same clock reading. So Utc("2024-01-15T08:00:00") is 08:00 UTC, not 23:00 UTC on the day
    // before.
    QDateTime value = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    value.setTimeSpec(Qt::UTC);
    return value;
}

} // namespace

void QuotaDayTest::machineIsInTokyo()
{
    // A QDateTime without a spec is in local time. The same offset in January and July shows the
    // zone has no summer time.
    QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), 9 * 3600);
    QCOMPARE(QDateTime(QDate(2024, 7, 15), QTime(12, 0)).offsetFromUtc(), 9 * 3600);
    QVERIFY(QuotaTimeZone().isValid());
    // The quota zone is fixed by its id, whatever the machine's zone is.
    QCOMPARE(QuotaTimeZone().id(), QByteArray("America/Los_Angeles"));
}

void QuotaDayTest::dayBoundaries_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("reset");

    // Winter: Pacific Standard Time, UTC-8, so midnight there is 08:00 UTC.
    QTest::newRow("winter midday")
        << Utc("2024-01-15T12:00:00") << Utc("2024-01-15T08:00:00") << Utc("2024-01-16T08:00:00");
    // The span is half-open: one second before 08:00 UTC still belongs to the day that started at
    // 08:00 UTC the day before.
    QTest::newRow("winter, a second before midnight")
        << Utc("2024-01-15T07:59:59") << Utc("2024-01-14T08:00:00") << Utc("2024-01-15T08:00:00");
    QTest::newRow("winter, at midnight")
        << Utc("2024-01-15T08:00:00") << Utc("2024-01-15T08:00:00") << Utc("2024-01-16T08:00:00");
    QTest::newRow("winter, a second after midnight")
        << Utc("2024-01-15T08:00:01") << Utc("2024-01-15T08:00:00") << Utc("2024-01-16T08:00:00");
    // Summer: Pacific Daylight Time, UTC-7, so midnight there is 07:00 UTC.
    QTest::newRow("summer, a second before midnight")
        << Utc("2024-07-04T06:59:59") << Utc("2024-07-03T07:00:00") << Utc("2024-07-04T07:00:00");
    QTest::newRow("summer, at midnight")
        << Utc("2024-07-04T07:00:00") << Utc("2024-07-04T07:00:00") << Utc("2024-07-05T07:00:00");
    QTest::newRow("summer, 07:30 UTC is already the next day")
        << Utc("2024-07-04T07:30:00") << Utc("2024-07-04T07:00:00") << Utc("2024-07-05T07:00:00");
    QTest::newRow("winter, 07:30 UTC is still the day before")
        << Utc("2024-01-04T07:30:00") << Utc("2024-01-03T08:00:00") << Utc("2024-01-04T08:00:00");
    // The days the clocks change there are 23 and 25 hours long.
    QTest::newRow("spring forward day")
        << Utc("2024-03-10T20:00:00") << Utc("2024-03-10T08:00:00") << Utc("2024-03-11T07:00:00");
    // Here the day runs from 07:00 UTC, midnight in summer time, to 08:00 UTC, midnight in winter
    // time. The spring row above runs the other way, from 08:00 to 07:00.
    QTest::newRow("fall back day")
        << Utc("2024-11-03T20:00:00") << Utc("2024-11-03T07:00:00") << Utc("2024-11-04T08:00:00");
    // 23:00 UTC on 31 December is 15:00 in Pacific Time, still that day, so the reset falls in the
    // next year.
    QTest::newRow("year end") << Utc("2024-12-31T23:00:00") << Utc("2024-12-31T08:00:00")
                              << Utc("2025-01-01T08:00:00");
    QTest::newRow("new year in Pacific Time")
        << Utc("2025-01-01T08:00:00") << Utc("2025-01-01T08:00:00") << Utc("2025-01-02T08:00:00");
    QTest::newRow("leap day") << Utc("2024-02-29T10:00:00") << Utc("2024-02-29T08:00:00")
                              << Utc("2024-03-01T08:00:00");
}

void QuotaDayTest::dayBoundaries()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, reset);
    const QuotaDay day = QuotaDayAt(now);
    // Besides the exact boundaries, startUtc must be in UTC, and now must fall inside the
    // half-open span.
    QCOMPARE(day.startUtc, start);
    QCOMPARE(day.resetUtc, reset);
    QCOMPARE(day.startUtc.timeSpec(), Qt::UTC);
    QVERIFY(day.startUtc <= now && now < day.resetUtc);
}

void QuotaDayTest::nowInAnyTimeSpec_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");

    // 16:59:59 in Tokyo on 15 January is 07:59:59 UTC: still 14 January in Pacific Time.
    QTest::newRow("machine local time, before")
        << QDateTime(QDate(2024, 1, 15), QTime(16, 59, 59)) << Utc("2024-01-14T08:00:00");
    QTest::newRow("machine local time, at")
        << QDateTime(QDate(2024, 1, 15), QTime(17, 0)) << Utc("2024-01-15T08:00:00");
    // 02:00 at UTC+5 on 4 July is 21:00 UTC on 3 July, which is 14:00 in Pacific Time, so the day
    // is 3 July's.
    QTest::newRow("an offset from UTC")
        << QDateTime(QDate(2024, 7, 4), QTime(2, 0), Qt::OffsetFromUTC, 5 * 3600)
        << Utc("2024-07-03T07:00:00");
    // 09:00 in Berlin summer time is 07:00 UTC, exactly midnight in Pacific Time, which starts 4
    // July's day.
    QTest::newRow("a named zone") << QDateTime(QDate(2024, 7, 4), QTime(9, 0),
                                               QTimeZone("Europe/Berlin"))
                                  << Utc("2024-07-04T07:00:00");
    // The last second of 4 July in Pacific Time still belongs to that day.
    QTest::newRow("Pacific Time itself")
        << QDateTime(QDate(2024, 7, 4), QTime(23, 59, 59), QTimeZone("America/Los_Angeles"))
        << Utc("2024-07-04T07:00:00");
}

void QuotaDayTest::nowInAnyTimeSpec()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QCOMPARE(QuotaDayAt(now).startUtc, start);
}

void QuotaDayTest::resetClock_data()
{
    // Each row takes the reset of now's quota day and shows it in a display zone. The clock uses
    // the locale's short format, while the ISO text has the 24-hour form in every row, en_US
    // included.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("iso");

    // January's reset at 08:00 UTC is 09:00 in Berlin at UTC+1. July's reset at 07:00 UTC is 09:00
    // at UTC+2. So the clock reads the same there in both seasons.
    QTest::newRow("Berlin in winter")
        << Utc("2024-01-15T12:00:00") << QByteArray("Europe/Berlin") << "en_GB"
        << "09:00"
        << "2024-01-16 09:00";
    QTest::newRow("Berlin in summer")
        << Utc("2024-07-15T12:00:00") << QByteArray("Europe/Berlin") << "de_DE"
        << "09:00"
        << "2024-07-16 09:00";
    // From the second Sunday of March to the last Sunday of March only Pacific Time is on
    // summer time.
    QTest::newRow("Berlin between the two clock changes")
        << Utc("2024-03-20T12:00:00") << QByteArray("Europe/Berlin") << "en_GB"
        << "08:00"
        << "2024-03-21 08:00";
    // 08:00 UTC is 17:00 in Tokyo. The expected clock is made with the same locale format, so the
    // test doesn't fix how en_US writes a 12-hour time.
    QTest::newRow("Tokyo in winter, 12-hour clock")
        << Utc("2024-01-15T12:00:00") << QByteArray("Asia/Tokyo") << "en_US"
        << QLocale(QStringLiteral("en_US")).toString(QTime(17, 0), QLocale::ShortFormat)
        << "2024-01-16 17:00";
#ifdef Q_OS_WIN
    // Qt without ICU names zones as the Windows zone table does: India by its older name.
    const QByteArray kolkata("Asia/Calcutta");
#else
    const QByteArray kolkata("Asia/Kolkata");
#endif
    // 08:00 UTC plus five and a half hours gives 13:30.
    QTest::newRow("Kolkata, half-hour offset") << Utc("2024-01-15T12:00:00") << kolkata << "en_GB"
                                               << "13:30"
                                               << "2024-01-16 13:30";
    // The reset is midnight in its own zone.
    QTest::newRow("Pacific Time itself")
        << Utc("2024-07-15T12:00:00") << QByteArray("America/Los_Angeles") << "en_GB"
        << "00:00"
        << "2024-07-16 00:00";
    QTest::newRow("C locale, no seconds") << Utc("2024-01-15T12:00:00") << QByteArray("UTC") << "C"
                                          << "08:00"
                                          << "2024-01-16 08:00";
    // July, so the reset is at 07:00 UTC.
    QTest::newRow("UTC") << Utc("2024-07-15T12:00:00") << QByteArray("UTC") << "en_GB"
                         << "07:00"
                         << "2024-07-16 07:00";
}

void QuotaDayTest::resetClock()
{
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    QFETCH(QString, locale);
    QFETCH(QString, clock);
    QFETCH(QString, iso);
    const TimeDisplay display{QTimeZone(zone), QLocale(locale)};
    // The zone is optional. This checks that the id is known on this machine, so an unknown zone
    // fails here rather than in the text compares.
    QVERIFY(display.zone->isValid());
    const QDateTime reset = QuotaDayAt(now).resetUtc;
    QCOMPARE(ClockText(reset, display), clock);
    QCOMPARE(IsoMinuteText(reset, display), iso);
}

void QuotaDayTest::resetInMachineZone()
{
    // Without a zone of its own the display follows the machine's clock: Tokyo.
    const TimeDisplay display{std::nullopt, QLocale(QStringLiteral("en_GB"))};
    // The winter reset at 08:00 UTC plus nine hours is 17:00. The summer reset below is 07:00 UTC,
    // so 16:00, because Tokyo keeps one offset all year.
    const QDateTime winterReset = QuotaDayAt(Utc("2024-01-15T12:00:00")).resetUtc;
    QCOMPARE(ClockText(winterReset, display), QStringLiteral("17:00"));
    QCOMPARE(IsoMinuteText(winterReset, display), QStringLiteral("2024-01-16 17:00"));
    const QDateTime summerReset = QuotaDayAt(Utc("2024-07-15T12:00:00")).resetUtc;
    QCOMPARE(ClockText(summerReset, display), QStringLiteral("16:00"));
}

QTEST_GUILESS_MAIN(QuotaDayTest)
#include "tst_QuotaDay.moc"
