#include "core/platform/DebugLog.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QStringList g_lines;
QString g_category;

void Collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    g_category = QString::fromLatin1(context.category);
    g_lines << message;
}

#ifdef Q_OS_WIN
// OutputDebugString raises an exception that a debugger would take; a vectored handler sees it
// first. The wide form carries the text as given; the narrow one comes after it (or alone, on
// systems that convert first), so it is kept only when no wide one came.
bool g_wideSeen = false;

LONG CALLBACK CollectDebugString(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto length = qsizetype(record.ExceptionInformation[0]);
    QString text;
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C) {
        text = QString::fromWCharArray(
            reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]), length);
        g_wideSeen = true;
    } else if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && !g_wideSeen) {
        text = QString::fromLocal8Bit(reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                                      length);
    } else {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    while (text.endsWith(u'\0'))
        text.chop(1);
    if (text.endsWith(u'\n'))
        text.chop(1);
    g_category = QStringLiteral("korvelo.debug"); // the only one the program sends this way
    g_lines << text;
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

// Collects the lines where the platform sends them: Qt's message handler, or on Windows the
// debugger's channel.
void StartCollecting()
{
#ifdef Q_OS_WIN
    static void* const handler = AddVectoredExceptionHandler(1, CollectDebugString);
    Q_UNUSED(handler);
    g_wideSeen = false;
#endif
    qInstallMessageHandler(Collect);
}

} // namespace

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
    qInstallMessageHandler(nullptr);
    QLoggingCategory::setFilterRules(QString());
    QLocale::setDefault(QLocale::system());
    g_lines.clear();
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
    StartCollecting();
    DebugLog(QStringLiteral("nothing"));
    QVERIFY(g_lines.isEmpty());
}

void DebugLogTest::writesStampedLines_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("rule");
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
    StartCollecting();
    const QDateTime before = QDateTime::currentDateTime();
    DebugLog(QStringLiteral("IsValidDate: True"));
    QCOMPARE(g_lines.size(), 1);
    QCOMPARE(g_category, QStringLiteral("korvelo.debug"));
    const QString s = QRegularExpression::escape(separator);
    const QRegularExpression pattern(
        QStringLiteral("^\\[(\\d\\d-\\d\\d-\\d\\d \\d\\d%1\\d\\d%1\\d\\d)"
                       "\\] IsValidDate: True$")
            .arg(s));
    const auto match = pattern.match(g_lines.first());
    QVERIFY2(match.hasMatch(), qPrintable(g_lines.first()));
    const QString stamp = match.captured(1);
    const QString format = QStringLiteral("yy-MM-dd hh'%1'mm'%1'ss").arg(separator);
    const QDateTime logged = QDateTime::fromString(stamp, format).addYears(100);
    QVERIFY(logged.isValid());
    QVERIFY(qAbs(logged.secsTo(before)) <= 2);
}

void DebugLogTest::controlCharactersEscaped()
{
    QLoggingCategory::setFilterRules(QStringLiteral("korvelo.debug=true"));
    StartCollecting();
    // A cell text from a file, as the date sort logs it.
    DebugLog(QStringLiteral(u"\x1b]0;title\x07\u009b31m"));
    QCOMPARE(g_lines.size(), 1);
    QVERIFY2(g_lines.first().endsWith(QStringLiteral("] \\x1b]0;title\\x07\\x9b31m")),
             qPrintable(g_lines.first()));
}

QTEST_GUILESS_MAIN(DebugLogTest)
#include "tst_DebugLog.moc"
