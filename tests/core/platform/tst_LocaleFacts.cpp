/*
 * Tests the locale helpers against whatever QLocale default each test sets. ShortDateText formats
 * a date in the default locale's short format. ReadShortDateTime reads such text back, optionally
 * with a time after one or more blanks, and gives a UTC date-time. On failure it sets the output
 * to ZeroDateTime, which is midnight UTC on 1899-12-30. Other tests cover the time and list
 * separators and how the list separator is derived from a setting. cleanup resets the default
 * locale after each test so that no locale carries over into the next.
 */
#include "core/platform/LocaleFacts.h"

#include <QtTest>

class LocaleFactsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void shortDateText_data();
    void shortDateText();
    void readsShortDatesBack_data();
    void readsShortDatesBack();
    void readsTimes_data();
    void readsTimes();
    void rejects_data();
    void rejects();
    void twoDigitYearsFallInto1950To2049();
    void separators_data();
    void separators();
    void listSeparatorFromSetting_data();
    void listSeparatorFromSetting();
    void followsTheDefaultLocale();
};

void LocaleFactsTest::cleanup()
{
    // Without this reset, the last locale set by a test would change the results of later tests.
    QLocale::setDefault(QLocale::system());
}

void LocaleFactsTest::shortDateText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_US") << "en_US"
                           << "3/5/24";
    // The rows show how formats differ: no leading zeros in en_US, a four-digit year in en_GB, and
    // year first in ja_JP.
    QTest::newRow("de_DE") << "de_DE"
                           << "05.03.24";
    QTest::newRow("en_GB") << "en_GB"
                           << "05/03/2024";
    QTest::newRow("ja_JP") << "ja_JP"
                           << "2024/03/05";
}

void LocaleFactsTest::shortDateText()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ShortDateText(QDate(2024, 3, 5)), text);
}

void LocaleFactsTest::readsShortDatesBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("date");
    // Every locale is paired with every date. 1950 and 2049 mark both ends of the two-digit-year
    // window, so round trips there test that rule.
    const QString locales[] = {"en_US", "de_DE", "en_GB", "ja_JP", "ko_KR", "fi_FI",
                               "hr_HR", "bg_BG", "ar_EG", "nl_NL", "C"};
    const QDate dates[] = {QDate(1960, 1, 2), QDate(2024, 12, 31), QDate(2049, 7, 4),
                           QDate(1950, 1, 1), QDate(2005, 10, 11)};
    for (const QString& locale : locales) {
        for (const QDate& date : dates) {
            QTest::addRow("%s %s", qPrintable(locale), qPrintable(date.toString(Qt::ISODate)))
                << locale << date;
        }
    }
}

void LocaleFactsTest::readsShortDatesBack()
{
    QFETCH(QString, locale);
    QFETCH(QDate, date);
    QLocale::setDefault(QLocale(locale));
    const QString text = ShortDateText(date);
    QDateTime value;
    QVERIFY2(ReadShortDateTime(text, value), qPrintable(text));
    QCOMPARE(value.date(), date);
    // Text that holds only a date is read as midnight.
    QCOMPARE(value.time(), QTime(0, 0));
}

void LocaleFactsTest::readsTimes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QTime>("expected");
    // Each time string is appended, leading blank included, to the locale's short date text for 5
    // March 2024.
    QTest::newRow("en_US hours and minutes") << "en_US"
                                             << " 14:05" << QTime(14, 5);
    QTest::newRow("en_US with seconds") << "en_US"
                                        << " 14:05:07" << QTime(14, 5, 7);
    QTest::newRow("de_DE one-digit hour") << "de_DE"
                                          << " 9:05" << QTime(9, 5);
    // fi_FI separates hours and minutes with '.', which the reader must accept.
    QTest::newRow("fi_FI dot separator") << "fi_FI"
                                         << " 14.05" << QTime(14, 5);
    QTest::newRow("two blanks") << "en_GB"
                                << "  23:59:59" << QTime(23, 59, 59);
    QTest::newRow("C with month name") << "C"
                                       << " 14:05" << QTime(14, 5);
}

void LocaleFactsTest::readsTimes()
{
    QFETCH(QString, locale);
    QFETCH(QString, time);
    QFETCH(QTime, expected);
    QLocale::setDefault(QLocale(locale));
    const QDate date(2024, 3, 5);
    QDateTime value;
    QVERIFY(ReadShortDateTime(ShortDateText(date) + time, value));
    // The result must equal the date and time in UTC, not in local time.
    QCOMPARE(value, QDateTime(date, expected, Qt::UTC));
}

void LocaleFactsTest::rejects_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "en_US"
                           << "";
    QTest::newRow("word") << "en_US"
                          << "Uploaded";
    QTest::newRow("number") << "en_US"
                            << "42";
    QTest::newRow("month 13") << "en_US"
                              << "13/5/24";
    QTest::newRow("day 32") << "en_US"
                            << "1/32/24";
    QTest::newRow("no leap day") << "en_US"
                                 << "2/29/23";
    QTest::newRow("other locale's order") << "en_US"
                                          << "05.03.24";
    // A blank before or after the date, or any text after it, makes the whole string fail.
    QTest::newRow("trailing blank") << "en_US"
                                    << "3/5/24 ";
    QTest::newRow("leading blank") << "en_US"
                                   << " 3/5/24";
    QTest::newRow("text after") << "en_US"
                                << "3/5/24x";
    QTest::newRow("hour 25") << "en_US"
                             << "3/5/24 25:00";
    QTest::newRow("hour without minutes") << "en_US"
                                          << "3/5/24 14";
    // In fi_FI only '.' is the time separator, so "14:05" is rejected.
    QTest::newRow("wrong time separator") << "fi_FI"
                                          << "5.3.2024 14:05";
    // A blank is required between the date and the time.
    QTest::newRow("time without blank") << "de_DE"
                                        << "05.03.2414:05";
    QTest::newRow("missing year") << "de_DE"
                                  << "05.03.";
    QTest::newRow("C without month name") << "C"
                                          << "5 3 2024";
}

void LocaleFactsTest::rejects()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    // The value starts as the current time, so the checks below prove that a failed read
    // overwrites it.
    QDateTime value = QDateTime::currentDateTime();
    QVERIFY(!ReadShortDateTime(text, value));
    QCOMPARE(value, ZeroDateTime());
    // ZeroDateTime equals midnight UTC on 1899-12-30, and its time spec is UTC as well.
    QCOMPARE(value, QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
    QCOMPARE(value.timeSpec(), Qt::UTC);
}

// Two-digit years 00–49 become 2000–2049 and 50–99 become 1950–1999. The single digit "5" becomes
// 2005. Four-digit years are taken as written, so 1949 stays 1949.
void LocaleFactsTest::twoDigitYearsFallInto1950To2049()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const struct
    {
        const char* text;
        int year;
    } cases[] = {{"1/2/49", 2049}, {"1/2/50", 1950},   {"1/2/00", 2000},  {"1/2/99", 1999},
                 {"1/2/5", 2005},  {"1/2/2024", 2024}, {"1/2/1949", 1949}};
    for (const auto& c : cases) {
        QDateTime value;
        QVERIFY2(ReadShortDateTime(QString::fromLatin1(c.text), value), c.text);
        QCOMPARE(value.date(), QDate(c.year, 1, 2));
    }
}

void LocaleFactsTest::separators_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("list");
    QTest::newRow("en_US") << "en_US"
                           << ":"
                           << ",";
    QTest::newRow("de_DE") << "de_DE"
                           << ":"
                           << ";";
    QTest::newRow("en_GB") << "en_GB"
                           << ":"
                           << ",";
    QTest::newRow("ja_JP") << "ja_JP"
                           << ":"
                           << ",";
    QTest::newRow("fr_FR") << "fr_FR"
                           << ":"
                           << ";";
    QTest::newRow("fi_FI") << "fi_FI"
                           << "."
                           << ";";
    QTest::newRow("da_DK") << "da_DK"
                           << "."
                           << ";";
}

void LocaleFactsTest::separators()
{
    QFETCH(QString, locale);
    QFETCH(QString, time);
    QFETCH(QString, list);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(TimeSeparator(), time);
#ifndef Q_OS_WIN
    // On Windows, the list separator comes from a system setting, so only the rule in
    // listSeparatorFromSetting is tested there.
    QCOMPARE(ListSeparator(), list);
#endif
}

void LocaleFactsTest::listSeparatorFromSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("separator");
    // An empty setting falls back to ",". A longer setting, blanks included, is used as it stands.
    QTest::newRow("none") << ""
                          << ",";
    QTest::newRow("semicolon") << ";"
                               << ";";
    QTest::newRow("comma") << ","
                           << ",";
    QTest::newRow("longer, used whole") << " | "
                                        << " | ";
}

void LocaleFactsTest::listSeparatorFromSetting()
{
    // The rule on Windows, where the locale's setting is read.
    QFETCH(QString, setting);
    QFETCH(QString, separator);
    QCOMPARE(ListSeparatorFromSetting(setting), separator);
}

// After the switch to de_DE, the en_US text "3/5/24" must fail, and "05.03.24" must read as 5
// March 2024.
void LocaleFactsTest::followsTheDefaultLocale()
{
    // The formats are kept between calls; a change of the default locale must show at once.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QCOMPARE(CurrentLocale(), QLocale(QStringLiteral("en_US")));
    QDateTime value;
    QVERIFY(ReadShortDateTime(QStringLiteral("3/5/24"), value));
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    QVERIFY(!ReadShortDateTime(QStringLiteral("3/5/24"), value));
    QVERIFY(ReadShortDateTime(QStringLiteral("05.03.24"), value));
    QCOMPARE(value.date(), QDate(2024, 3, 5));
}

QTEST_GUILESS_MAIN(LocaleFactsTest)
#include "tst_LocaleFacts.moc"
