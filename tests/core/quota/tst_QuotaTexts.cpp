/*
 * Checks how quota limits are read and how the day's usage is put into words. ReadQuotaLimits
 * takes a daily search limit and unit limit from settings and falls back to 100 and 10000 when a
 * value is absent, empty, not a plain whole number, or not above zero. QuotaStatusText,
 * StartAnywayQuestion, SearchesLeftWarning and QuotaReport each combine counts, limits, the
 * current instant and a TimeDisplay (zone and locale) into text. initTestCase must run before the
 * other slots, because it moves the program's settings into a temporary directory that
 * limitsFromTheProgramsSettings then writes to.
 */
#include "core/quota/QuotaTexts.h"

#include <QSettings>
#include <QtTest>

// Runs with TZ=Asia/Tokyo; most texts take a zone of their own.
class QuotaTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void limitsFromSettings_data();
    void limitsFromSettings();
    void limitsFromTheProgramsSettings();
    void statusText_data();
    void statusText();
    void startQuestion_data();
    void startQuestion();
    void commandLineTexts();

private:
    // Holds every settings file the test writes. It lives as long as the test object, so the
    // XDG_CONFIG_HOME path set in initTestCase stays valid for every slot.
    QTemporaryDir m_config;
};

namespace {

// 15 January, noon UTC: the quota resets at 08:00 UTC, 09:00 in Berlin.
const QDateTime Now(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);

// Shows times in Berlin with the given locale, en_GB by default. The locale sets digit grouping,
// as the de_DE status row shows with 12.345.
TimeDisplay Berlin(const char* locale = "en_GB")
{
    return {QTimeZone("Europe/Berlin"), QLocale(QString::fromLatin1(locale))};
}

} // namespace

void QuotaTextsTest::initTestCase()
{
    // The settings file of this test alone.
    QVERIFY(m_config.isValid());
    // QSettings on non-Windows systems keeps the organization's file under this directory, so
    // writing the program's settings never touches the user's own file.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // With test mode off, locations follow the XDG_CONFIG_HOME set above rather than Qt's separate
    // test locations.
    QStandardPaths::setTestModeEnabled(false);
}

void QuotaTextsTest::limitsFromSettings_data()
{
    // An invalid QVariant in these columns means the key is not written at all, which is how the
    // row with nothing set reaches the defaults.
    QTest::addColumn<QVariant>("searches");
    QTest::addColumn<QVariant>("units");
    QTest::addColumn<qint64>("searchLimit");
    QTest::addColumn<qint64>("unitLimit");

    QTest::newRow("none set: the API's defaults")
        << QVariant() << QVariant() << qint64(100) << qint64(10000);
    QTest::newRow("raised quota") << QVariant(500) << QVariant(1000000) << qint64(500)
                                  << qint64(1000000);
    // Blanks around a number are trimmed before it is read, so " 250 " gives 250.
    QTest::newRow("as text, with blanks")
        << QVariant(" 250 ") << QVariant("20000") << qint64(250) << qint64(20000);
    QTest::newRow("one each") << QVariant(1) << QVariant(1) << qint64(1) << qint64(1);
    QTest::newRow("zero and negative: defaults")
        << QVariant(0) << QVariant(-5) << qint64(100) << qint64(10000);
    // Only plain integers count: "1e4" is refused and falls back to 10000 rather than being read
    // as ten thousand.
    QTest::newRow("not numbers: defaults")
        << QVariant("lots") << QVariant("1e4") << qint64(100) << qint64(10000);
    QTest::newRow("empty: defaults")
        << QVariant("") << QVariant("") << qint64(100) << qint64(10000);
}

void QuotaTextsTest::limitsFromSettings()
{
    QFETCH(QVariant, searches);
    QFETCH(QVariant, units);
    QFETCH(qint64, searchLimit);
    QFETCH(qint64, unitLimit);

    const QString file = m_config.filePath(QStringLiteral("limits.ini"));
    // Each row starts from an empty file, so a value written by an earlier row cannot leak into a
    // row that leaves a key unset.
    QFile::remove(file);
    QSettings settings(file, QSettings::IniFormat);
    if (searches.isValid())
        settings.setValue(QStringLiteral("Quota/SearchesPerDay"), searches);
    if (units.isValid())
        settings.setValue(QStringLiteral("Quota/UnitsPerDay"), units);
    // The values were set on this same QSettings object, so they are read from it without waiting
    // for a write to disk.
    const QuotaLimits limits = ReadQuotaLimits(settings);
    QCOMPARE(limits.searches, searchLimit);
    QCOMPARE(limits.units, unitLimit);
}

void QuotaTextsTest::limitsFromTheProgramsSettings()
{
    // With the temporary config directory still empty, the program's settings hold nothing and the
    // default of 100 is read.
    QCOMPARE(ReadQuotaLimits().searches, qint64(100));
    {
        // These are the settings that ReadQuotaLimits reads when called with no arguments, as the
        // 300 read below shows. The inner braces end this object's life before the next read, so
        // the value is written out first.
        QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
#ifdef Q_OS_WIN
        // The registry of the test run's own Wine prefix.
        QCOMPARE(qgetenv("KORVELO_IN_TEST_SESSION"), QByteArray("1"));
#else
        // Guards that the write below lands in the temporary directory and not in the user's real
        // configuration.
        QVERIFY(settings.fileName().startsWith(m_config.path()));
#endif
        settings.setValue(QStringLiteral("Quota/SearchesPerDay"), 300);
    }
    QCOMPARE(ReadQuotaLimits().searches, qint64(300));
    // Only the search limit was written, so units still fall back to 10000.
    QCOMPARE(ReadQuotaLimits().units, qint64(10000));
}

void QuotaTextsTest::statusText_data()
{
    QTest::addColumn<qint64>("searches");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    // 37 of the default 100 searches have been used. Units are grouped as 10,000 in en_GB, and
    // 08:00 UTC is shown as 09:00 in Berlin.
    QTest::newRow("en_GB") << qint64(37) << qint64(740) << "en_GB"
                           << QString::fromUtf8("Searches today: 37 of 100 \u00B7 Units today: 740 "
                                                "of 10,000 \u00B7 Resets at 09:00");
    QTest::newRow("nothing yet") << qint64(0) << qint64(0) << "en_GB"
                                 << QString::fromUtf8("Searches today: 0 of 100 \u00B7 Units "
                                                      "today: 0 of 10,000 \u00B7 Resets at 09:00");
    // Counts above the limit are printed as they are (120 of 100), not capped. The reset time
    // keeps the same form in de_DE.
    QTest::newRow("de_DE groups with a full stop")
        << qint64(120) << qint64(12345) << "de_DE"
        << QString::fromUtf8("Searches today: 120 of 100 \u00B7 Units today: 12.345 of 10.000 "
                             "\u00B7 Resets at 09:00");
}

void QuotaTextsTest::statusText()
{
    QFETCH(qint64, searches);
    QFETCH(qint64, units);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // A default-constructed QuotaLimits holds the defaults 100 and 10000, as the expected texts
    // show.
    QCOMPARE(QuotaStatusText({searches, units}, QuotaLimits(), Now,
                             Berlin(locale.toLatin1().constData())),
             text);
}

void QuotaTextsTest::startQuestion_data()
{
    QTest::addColumn<int>("keywords");
    QTest::addColumn<qint64>("searchesToday");
    QTest::addColumn<bool>("exceeds");
    QTest::addColumn<QString>("question");

    // 88 of 100 used leaves 12, and 30 needed is more than 12, so the run exceeds.
    QTest::newRow("30 needed, 12 left")
        << 30 << qint64(88) << true
        << "This run needs 30 searches; 12 are left today (resets at 09:00). Start anyway?";
    // Needing exactly what is left does not exceed; the empty question is never compared.
    QTest::newRow("exactly what is left") << 12 << qint64(88) << false << "";
    QTest::newRow("one more than left")
        << 13 << qint64(88) << true
        << "This run needs 13 searches; 12 are left today (resets at 09:00). Start anyway?";
    // The verb agrees with the count left ("1 is", "12 are"), and the noun with the count needed
    // ("1 search" below).
    QTest::newRow("one left")
        << 2 << qint64(99) << true
        << "This run needs 2 searches; 1 is left today (resets at 09:00). Start anyway?";
    QTest::newRow("none left, one needed")
        << 1 << qint64(100) << true
        << "This run needs 1 search; 0 are left today (resets at 09:00). Start anyway?";
    // 140 used of 100 would leave -40; what is left is held at 0.
    QTest::newRow("more used than the limit: none left")
        << 3 << qint64(140) << true
        << "This run needs 3 searches; 0 are left today (resets at 09:00). Start anyway?";
    // A run with no keywords never exceeds, even when nothing is left.
    QTest::newRow("no keywords") << 0 << qint64(100) << false << "";
    QTest::newRow("thousands in the locale's format")
        << 1500 << qint64(0) << true
        << "This run needs 1,500 searches; 100 are left today (resets at 09:00). Start anyway?";
}

void QuotaTextsTest::startQuestion()
{
    QFETCH(int, keywords);
    QFETCH(qint64, searchesToday);
    QFETCH(bool, exceeds);
    QFETCH(QString, question);
    const QuotaCounts counts{searchesToday, 0};
    // The question is only built and checked for rows that exceed.
    QCOMPARE(RunExceedsSearchesLeft(keywords, counts, QuotaLimits()), exceeds);
    if (exceeds)
        QCOMPARE(StartAnywayQuestion(keywords, counts, QuotaLimits(), Now, Berlin()), question);
}

void QuotaTextsTest::commandLineTexts()
{
    // The command-line report prints plain numbers (10000, not 10.000) even in de_DE. The reset is
    // shown as an ISO date and time in the display zone. Now is already past 09:00 Berlin on the
    // 15th, so the next reset is on the 16th.
    QCOMPARE(QuotaReport({37, 740}, QuotaLimits(), Now, Berlin("de_DE")),
             QStringLiteral("searches today: 37 of 100\nunits today: 740 of 10000\n"
                            "resets: 2024-01-16 09:00\n"));
    // Summer in the machine's own zone (Tokyo): midnight Pacific is 07:00 UTC, 16:00 there.
    const QDateTime summer(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC);
    // No zone given, so the machine's zone is used. Noon UTC on 15 July is past that day's 07:00
    // UTC reset, so the report names the 16th.
    QCOMPARE(QuotaReport({0, 0}, {250, 20000}, summer, {std::nullopt, QLocale::c()}),
             QStringLiteral("searches today: 0 of 250\nunits today: 0 of 20000\n"
                            "resets: 2024-07-16 16:00\n"));
    // The first sentence matches StartAnywayQuestion; the ending states that the run carries on
    // instead of asking.
    QCOMPARE(SearchesLeftWarning(30, {88, 0}, QuotaLimits(), Now, Berlin()),
             QStringLiteral("This run needs 30 searches; 12 are left today (resets at 09:00). "
                            "Going on; searches past the daily limit will fail."));
}

QTEST_GUILESS_MAIN(QuotaTextsTest)
#include "tst_QuotaTexts.moc"
