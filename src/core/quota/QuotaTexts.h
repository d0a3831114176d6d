#pragma once

#include "core/quota/QuotaDay.h"

#include <QString>

class QSettings;

// Requests Korvelo sent with one key in one quota day. Every request counts, failed ones too.
struct QuotaCounts
{
    qint64 searches = 0; // search.list calls: a bucket of their own
    qint64 units = 0;    // videos.list calls, 1 unit each, of the shared daily pool
};

// The daily limits: the API's defaults unless the user's project has a raised quota.
struct QuotaLimits
{
    qint64 searches = 100;
    qint64 units = 10000;
};

// The limits from QSettings("Pelmont", "Korvelo"), group "Quota", keys "SearchesPerDay" and
// "UnitsPerDay". A missing value, or one that is not a whole number of 1 or more, gives the
// default.
QuotaLimits ReadQuotaLimits();
QuotaLimits ReadQuotaLimits(QSettings& settings);

// Searches still left today: the limit less the count, never below 0.
qint64 SearchesLeft(const QuotaCounts& counts, const QuotaLimits& limits);

// The window's status bar:
// "Searches today: 37 of 100 · Units today: 740 of 10,000 · Resets at 09:00"
// Numbers in the locale's format, the reset as ClockText of the next reset after now.
QString QuotaStatusText(const QuotaCounts& counts, const QuotaLimits& limits, const QDateTime& now,
                        const TimeDisplay& display);

// True when a run of that many keywords needs more searches than are left.
bool RunExceedsSearchesLeft(qsizetype keywords, const QuotaCounts& counts,
                            const QuotaLimits& limits);

// The question before such a run:
// "This run needs 30 searches; 12 are left today (resets at 09:00). Start anyway?"
// (with "1 search" and "1 is left" for one).
QString StartAnywayQuestion(qsizetype keywords, const QuotaCounts& counts,
                            const QuotaLimits& limits, const QDateTime& now,
                            const TimeDisplay& display);

// The command line's warning before such a run, without a line break at its end:
// "This run needs 30 searches; 12 are left today (resets at 09:00). Going on; searches past the
// daily limit will fail."
QString SearchesLeftWarning(qsizetype keywords, const QuotaCounts& counts,
                            const QuotaLimits& limits, const QDateTime& now,
                            const TimeDisplay& display);

// korvelo-cli quota: three lines, each ending in a line break:
// "searches today: N of L", "units today: N of L", "resets: YYYY-MM-DD HH:MM" (plain digits;
// the reset in the display's zone, IsoMinuteText).
QString QuotaReport(const QuotaCounts& counts, const QuotaLimits& limits, const QDateTime& now,
                    const TimeDisplay& display);
