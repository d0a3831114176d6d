/*
 * Writes debug lines through a logging category that is off by default; DebugLog returns at once
 * unless the logging rules enable it. Each line starts with the local date and time, whose parts
 * are joined by the locale's time separator.
 */
#include "platform/DebugLog.h"

#include "platform/LocaleFacts.h"

#include <QDateTime>

// Debug messages are off unless the logging rules switch them on.
Q_LOGGING_CATEGORY(lcKorveloDebug, "korvelo.debug", QtInfoMsg)

bool DebugLogEnabled()
{
    return lcKorveloDebug().isDebugEnabled();
}

void DebugLog(const QString& message)
{
    if (!DebugLogEnabled())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const QString separator = TimeSeparator();
    const auto two = [](int number) { return QString::number(number).rightJustified(2, u'0'); };
    // With ':' as separator, 5 March 2024 at 9:07:03 gives the prefix "[24-03-05 09:07:03] ".
    const QString line = u'[' + two(date.year() % 100) + u'-' + two(date.month()) + u'-' +
                         two(date.day()) + u' ' + two(time.hour()) + separator +
                         two(time.minute()) + separator + two(time.second()) +
                         QStringLiteral("] ") + message;
    qCDebug(lcKorveloDebug).noquote() << line;
}
