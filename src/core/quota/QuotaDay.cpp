/*
 * Places instants in the API's quota day, which runs from midnight to midnight Pacific time, and
 * formats instants for the user's zone and locale.
 */
#include "core/quota/QuotaDay.h"

#include "core/platform/LocaleFacts.h"

#include <QRegularExpression>

QTimeZone QuotaTimeZone()
{
    // Looked up once per process; a zone database without the Pacific zone falls back to a fixed
    // UTC-8 with no daylight saving.
    static const QTimeZone zone = [] {
        QTimeZone pacific(QByteArrayLiteral("America/Los_Angeles"));
        return pacific.isValid() ? pacific : QTimeZone(-8 * 3600);
    }();
    return zone;
}

QuotaDay QuotaDayAt(const QDateTime& now)
{
    const QTimeZone pacific = QuotaTimeZone();
    const QDate today = now.toTimeZone(pacific).date();
    // Midnight never falls in a daylight-saving gap there: the clocks change at 02:00.
    const QDateTime start(today, QTime(0, 0), pacific);
    const QDateTime next(today.addDays(1), QTime(0, 0), pacific);
    // For example, 03:00 UTC in winter is 19:00 on the previous Pacific day, so that day started
    // at 08:00 UTC the day before and resets at 08:00 UTC the same day.
    return {start.toUTC(), next.toUTC()};
}

TimeDisplay UserTimeDisplay()
{
    return {std::nullopt, CurrentLocale()};
}

QDateTime ShownTime(const QDateTime& instant, const TimeDisplay& display)
{
    return display.zone ? instant.toTimeZone(*display.zone) : instant.toLocalTime();
}

QString ClockText(const QDateTime& instant, const TimeDisplay& display)
{
    // Some short formats (the C locale's) carry seconds; the reset is on the minute.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    // A format such as "HH:mm:ss" becomes "HH:mm".
    const QString format = display.locale.timeFormat(QLocale::ShortFormat).remove(seconds);
    return display.locale.toString(ShownTime(instant, display).time(), format);
}

QString IsoMinuteText(const QDateTime& instant, const TimeDisplay& display)
{
    return ShownTime(instant, display).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
