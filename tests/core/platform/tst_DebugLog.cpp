/*
 * Tests DebugLog, which writes a time-stamped line to its logging category only when
 * QLoggingCategory filter rules enable that category's debug output. Lines are captured between
 * StartCollectingDebugLines and StopCollectingDebugLines and read back through
 * CollectedDebugLines. After each test function, cleanup stops collecting and resets both the
 * rules and the default locale. Every test therefore starts with the log off and the system
 * locale.
 */
#include "DebugLines.h"
#include "core/platform/DebugLog.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

class DebugLogTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void offByDefault();
    void writesStampedLines_data();
    void writesStampedLines();
    void controlCharactersEscaped();
};

void DebugLogTest::cleanup()
{
    StopCollectingDebugLines();
    QLoggingCategory::setFilterRules(QString());
    QLocale::setDefault(QLocale::system());
}

void DebugLogTest::offByDefault()
{
    QVERIFY(!DebugLogEnabled());
    // Switched on and off again by the rules.
    QLoggingCategory::setFilterRules(QStringLiteral("korvelo.debug=true"));
    QVERIFY(DebugLogEnabled());
    QLoggingCategory::setFilterRules(QStringLiteral("korvelo.debug=false"));
    QVERIFY(!DebugLogEnabled());
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!DebugLogEnabled());
    // With the rules cleared, DebugLog must add nothing even while lines are being collected.
    StartCollectingDebugLines();
    DebugLog(QStringLiteral("nothing"));
    QVERIFY(CollectedDebugLines().isEmpty());
}

void DebugLogTest::writesStampedLines_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("rule");
    // Each row pairs a locale with the time separator its stamp should use, plus a rule that must
    // enable the log; the last two rows enable it through a rule naming the message type and
    // through a wildcard.
    QTest::newRow("en_US") << "en_US"
                           << ":"
                           << "korvelo.debug=true";
    QTest::newRow("fi_FI") << "fi_FI"
                           << "."
                           << "korvelo.debug=true";
    QTest::newRow("category and type") << "en_US"
                                       << ":"
                                       << "korvelo.debug.debug=true";
    QTest::newRow("wildcard") << "en_US"
                              << ":"
                              << "korvelo.debug*=true";
}

void DebugLogTest::writesStampedLines()
{
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    QFETCH(QString, rule);
    QLocale::setDefault(QLocale(locale));
    QLoggingCategory::setFilterRules(rule);
    QVERIFY(DebugLogEnabled());
    StartCollectingDebugLines();
    const QDateTime before = QDateTime::currentDateTime();
    DebugLog(QStringLiteral("IsValidDate: True"));
    const QList<DebugLine>& lines = CollectedDebugLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().category, QStringLiteral("korvelo.debug"));
    // The stamp is [yy-MM-dd hh:mm:ss] with the locale's separator inside the time, followed by
    // one blank and the message unchanged.
    const QString s = QRegularExpression::escape(separator);
    const QRegularExpression pattern(
        QStringLiteral("^\\[(\\d\\d-\\d\\d-\\d\\d \\d\\d%1\\d\\d%1\\d\\d)"
                       "\\] IsValidDate: True$")
            .arg(s));
    const auto match = pattern.match(lines.first().text);
    QVERIFY2(match.hasMatch(), qPrintable(lines.first().text));
    const QString stamp = match.captured(1);
    const QString format = QStringLiteral("yy-MM-dd hh'%1'mm'%1'ss").arg(separator);
    // fromString reads a two-digit year as 19yy, so 100 years are added: 23 gives 1923, then 2023.
    const QDateTime logged = QDateTime::fromString(stamp, format).addYears(100);
    QVERIFY(logged.isValid());
    // The stamp holds whole seconds, so a gap of up to two seconds from before is allowed.
    QVERIFY(qAbs(logged.secsTo(before)) <= 2);
}

void DebugLogTest::controlCharactersEscaped()
{
    QLoggingCategory::setFilterRules(QStringLiteral("korvelo.debug=true"));
    StartCollectingDebugLines();
    // A cell text from a file, as the date sort logs it.
    DebugLog(QStringLiteral(u"\x1b]0;title\x07\u009b31m"));
    const QList<DebugLine>& lines = CollectedDebugLines();
    QCOMPARE(lines.size(), 1);
    // ESC, BEL and 0x9b must each appear as a backslash, an x and two lower-case hex digits, while
    // the printable characters stay as they are.
    QVERIFY2(lines.first().text.endsWith(QStringLiteral("] \\x1b]0;title\\x07\\x9b31m")),
             qPrintable(lines.first().text));
}

QTEST_GUILESS_MAIN(DebugLogTest)
#include "tst_DebugLog.moc"
