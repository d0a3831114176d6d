/*
 * Parses an XML Schema date-time of fixed-width fields and gives the same instant in local time.
 * ReadDigits and Expect step one shared position through the text, and any mismatch ends the parse
 * with false. Only after the whole text has been read are the numbers checked, by QDate and QTime.
 * The zone offset is applied to a UTC instant before the conversion to local time.
 */
#include "core/platform/DateTimeConversion.h"

namespace {

// Reads exactly count decimal digits at position; false on anything else.
bool ReadDigits(QStringView text, qsizetype& position, int count, int& value)
{
    // Checked before any digit is read, so a text too short fails at once and position stays where
    // it was.
    if (position + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t unit = text[position + i].unicode();
        if (unit < u'0' || unit > u'9')
            return false;
        // For "2024" the value grows 2, 20, 202, 2024.
        value = value * 10 + (unit - u'0');
    }
    position += count;
    return true;
}

// Takes exactly one given code unit; at the end of the text or on any other unit, position does
// not move.
bool Expect(QStringView text, qsizetype& position, char16_t unit)
{
    if (position >= text.size() || text[position].unicode() != unit)
        return false;
    ++position;
    return true;
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

bool XmlDateTimeToLocal(const QString& text, QDateTime& value)
{
    value = QDateTime();
    const QStringView view(text);
    qsizetype position = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The chain stops at the first failure; "2024-03-05T07:08:09" takes 19 code units.
    if (!ReadDigits(view, position, 4, year) || !Expect(view, position, u'-') ||
        !ReadDigits(view, position, 2, month) || !Expect(view, position, u'-') ||
        !ReadDigits(view, position, 2, day) || !Expect(view, position, u'T') ||
        !ReadDigits(view, position, 2, hour) || !Expect(view, position, u':') ||
        !ReadDigits(view, position, 2, minute) || !Expect(view, position, u':') ||
        !ReadDigits(view, position, 2, second))
        return false;

    // A fraction of a second is allowed and dropped: the result counts whole seconds.
    bool fractionIsZero = true;
    if (position < view.size() && view[position] == u'.') {
        ++position;
        const qsizetype firstDigit = position;
        while (position < view.size() && IsDigit(view[position])) {
            if (view[position] != u'0')
                fractionIsZero = false;
            ++position;
        }
        // A dot with no digit after it, as in "…:09.Z", is refused.
        if (position == firstDigit)
            return false;
    }

    int offsetSeconds = 0;
    if (position < view.size()) {
        const char16_t zone = view[position].unicode();
        ++position;
        if (zone == u'Z') {
            // UTC
        } else if (zone == u'+' || zone == u'-') {
            int offsetHours = 0, offsetMinutes = 0;
            if (!ReadDigits(view, position, 2, offsetHours) || !Expect(view, position, u':') ||
                !ReadDigits(view, position, 2, offsetMinutes))
                return false;
            // Offsets run from -14:00 to +14:00; "+14:00" passes, while "+14:30" and "+03:60"
            // fail.
            if (offsetHours > 14 || offsetMinutes > 59 || (offsetHours == 14 && offsetMinutes != 0))
                return false;
            // "+05:30" gives (5 * 60 + 30) * 60 = 19800 seconds.
            offsetSeconds = (offsetHours * 60 + offsetMinutes) * 60;
            if (zone == u'-')
                offsetSeconds = -offsetSeconds;
        } else {
            return false;
        }
    }
    // Anything after the zone, such as "Zx", makes the text no date-time.
    if (position != view.size())
        return false;

    const QDate date(year, month, day);
    // Month and day are checked here, so "2023-02-29" fails; year 0 is refused as well.
    if (!date.isValid() || year == 0)
        return false;
    // 24:00:00 stands for the end of the day, the next day's midnight.
    bool endOfDay = false;
    // "24:00:00.5" does not count as the end of the day, and QTime then refuses hour 24.
    if (hour == 24 && minute == 0 && second == 0 && fractionIsZero) {
        hour = 0;
        endOfDay = true;
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return false;

    QDateTime instant(endOfDay ? date.addDays(1) : date, time, Qt::UTC);
    // Local clock time minus its offset is UTC: 10:00 at +02:00 becomes 08:00 UTC.
    instant = instant.addSecs(-offsetSeconds);
    value = instant.toLocalTime();
    return value.isValid();
}
