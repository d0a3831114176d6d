#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <optional>

// The API's quota day: it runs from one midnight Pacific Time (America/Los_Angeles, with its
// daylight-saving rules) to the next, whatever zone this machine is in.

// America/Los_Angeles. Where the zone database lacks it, a fixed UTC-8 (the winter offset).
QTimeZone QuotaTimeZone();

struct QuotaDay
{
    QDateTime startUtc; // the last midnight Pacific Time at or before the instant: counts begin
    QDateTime resetUtc; // the next midnight Pacific Time after it: the quota is fresh again
};

// The quota day that holds the instant now (in any zone or offset: the instant is what counts). A
// request at startUtc or later belongs to it; one before startUtc to the day before.
QuotaDay QuotaDayAt(const QDateTime& now);

// Where and how the reset time is shown: the user's zone and locale. Without a zone the machine's
// local time is used.
struct TimeDisplay
{
    std::optional<QTimeZone> zone;
    QLocale locale;
};

// The machine's local time and the user's locale.
TimeDisplay UserTimeDisplay();

// The instant in the display's zone.
QDateTime ShownTime(const QDateTime& instant, const TimeDisplay& display);

// The clock time of the instant in the display's zone, in the locale's short time format
// ("09:00" in en_GB, "9:00 AM" in en_US).
QString ClockText(const QDateTime& instant, const TimeDisplay& display);

// The date and time of the instant in the display's zone as "YYYY-MM-DD HH:MM" (ISO form, 24 h,
// whatever the locale).
QString IsoMinuteText(const QDateTime& instant, const TimeDisplay& display);
