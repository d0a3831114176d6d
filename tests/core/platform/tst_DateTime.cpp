/*
 * Checks XmlDateTimeToLocal, which takes date-time text such as 2023-12-01T23:30:00Z and reports
 * whether it was accepted. The text may carry a fraction and a Z or ±hh:mm zone. When the text is
 * accepted, the function also sets a QDateTime to that moment in local time. The data function
 * pairs accepted strings with the local wall-clock text they must give, and lists rejected strings
 * that must leave the value invalid. Every expected local time assumes a fixed zone one hour east
 * of UTC, which the first test function confirms.
 */
#include "core/platform/DateTimeConversion.h"

#include <QtTest>

// Runs with TZ=Etc/GMT-1: local time is one hour east of UTC, all year.
class DateTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void localZoneIsOneHourEast();
    void readsXmlDateTimes_data();
    void readsXmlDateTimes();
};

// December and July must both give 3600 seconds, so a zone with daylight saving fails the July
// check.
void DateTimeTest::localZoneIsOneHourEast()
{
    QCOMPARE(QDateTime(QDate(2023, 12, 1), QTime(12, 0)).offsetFromUtc(), 3600);
    QCOMPARE(QDateTime(QDate(2023, 7, 1), QTime(12, 0)).offsetFromUtc(), 3600);
}

void DateTimeTest::readsXmlDateTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("local");

    const QString none;
    QTest::newRow("23:30 UTC on 1 December is 2 December here")
        << "2023-12-01T23:30:00Z" << true << "2023-12-02 00:30:00";
    QTest::newRow("no zone counts as UTC")
        << "2023-12-01T23:30:00" << true << "2023-12-02 00:30:00";
    // Rounding .999 would give 00:31:00, so the expected 00:30:59 shows the fraction is cut off;
    // the test function also requires zero milliseconds.
    QTest::newRow("fraction dropped, not rounded")
        << "2023-12-01T23:30:59.999Z" << true << "2023-12-02 00:30:59";
    QTest::newRow("long fraction")
        << "2023-12-01T23:30:00.123456789Z" << true << "2023-12-02 00:30:00";
    QTest::newRow("the local offset itself")
        << "2023-12-01T23:30:00+01:00" << true << "2023-12-01 23:30:00";
    // 00:30 at +05:30 is 19:00 UTC on 30 November, which is 20:00 here.
    QTest::newRow("offset east crossing back a day")
        << "2023-12-01T00:30:00+05:30" << true << "2023-11-30 20:00:00";
    // 23:30 at -05:30 is 05:00 UTC on 2 December, which is 06:00 here.
    QTest::newRow("offset west") << "2023-12-01T23:30:00-05:30" << true << "2023-12-02 06:00:00";
    QTest::newRow("minus zero offset")
        << "2024-01-01T00:00:00-00:00" << true << "2024-01-01 01:00:00";
    QTest::newRow("year end") << "2023-12-31T23:00:00Z" << true << "2024-01-01 00:00:00";
    QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << true << "2024-02-29 13:00:00";
    // 24:00 is midnight UTC at the start of 2 December, hence 01:00 local; only 24:00:00 itself is
    // accepted, as the 24:30 row below shows.
    QTest::newRow("end of day as 24:00") << "2023-12-01T24:00:00Z" << true << "2023-12-02 01:00:00";
    QTest::newRow("summer") << "2023-07-15T10:11:12Z" << true << "2023-07-15 11:11:12";

    // Every row below must be refused: the reader wants upper-case T and Z, two-digit fields with
    // seconds, a colon in any offset, no blanks around the text and a real calendar date.
    QTest::newRow("empty") << "" << false << none;
    QTest::newRow("date only") << "2023-12-01" << false << none;
    QTest::newRow("blank instead of T") << "2023-12-01 23:30:00Z" << false << none;
    QTest::newRow("lower-case t") << "2023-12-01t23:30:00Z" << false << none;
    QTest::newRow("lower-case z") << "2023-12-01T23:30:00z" << false << none;
    QTest::newRow("no seconds") << "2023-12-01T23:30Z" << false << none;
    QTest::newRow("fraction without digits") << "2023-12-01T23:30:00.Z" << false << none;
    QTest::newRow("offset without colon") << "2023-12-01T23:30:00+0100" << false << none;
    QTest::newRow("offset hours only") << "2023-12-01T23:30:00+01" << false << none;
    QTest::newRow("offset too large") << "2023-12-01T23:30:00+15:00" << false << none;
    QTest::newRow("no leap day") << "2023-02-29T12:00:00Z" << false << none;
    QTest::newRow("month 13") << "2023-13-01T12:00:00Z" << false << none;
    QTest::newRow("hour 25") << "2023-12-01T25:00:00Z" << false << none;
    QTest::newRow("24:00 with minutes") << "2023-12-01T24:30:00Z" << false << none;
    QTest::newRow("minute 60") << "2023-12-01T23:60:00Z" << false << none;
    QTest::newRow("second 60") << "2023-12-01T23:59:60Z" << false << none;
    QTest::newRow("leading blank") << " 2023-12-01T23:30:00Z" << false << none;
    QTest::newRow("trailing blank") << "2023-12-01T23:30:00Z " << false << none;
    QTest::newRow("short year") << "23-12-01T23:30:00Z" << false << none;
    QTest::newRow("one-digit month") << "2023-1-01T23:30:00Z" << false << none;
    QTest::newRow("text after the zone") << "2023-12-01T23:30:00Zx" << false << none;
    // Full-width digits are Unicode digits outside ASCII; refusing them shows that only ASCII 0-9
    // count as digits.
    QTest::newRow("full-width digits")
        << QString::fromUtf8("２０２３-12-01T23:30:00Z") << false << none;
}

void DateTimeTest::readsXmlDateTimes()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, local);

    // Starting from a valid value means the isValid check below proves that a refused string
    // clears it.
    QDateTime value = QDateTime::currentDateTime();
    QCOMPARE(XmlDateTimeToLocal(text, value), valid);
    if (!valid) {
        QVERIFY(!value.isValid());
        return;
    }
    // A local time spec, not UTC or a fixed offset, is needed so toString prints the local
    // wall-clock time the rows expect.
    QCOMPARE(value.timeSpec(), Qt::LocalTime);
    QCOMPARE(value.time().msec(), 0);
    QCOMPARE(value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), local);
}

QTEST_GUILESS_MAIN(DateTimeTest)
#include "tst_DateTime.moc"
