/*
 * Turns a key's counts for the day and the daily limits into the texts shown by the window's
 * status bar, the question before a run, the command line's warning and korvelo-cli quota, and
 * reads the limits from the user's settings. Every text that names the reset takes it from
 * QuotaDayAt(now).resetUtc, so one now gives one reset time in all of them. StartAnywayQuestion
 * and SearchesLeftWarning share the sentence NeedsAndLeft builds and differ only in what follows
 * it.
 */
#include "core/quota/QuotaTexts.h"

#include <QSettings>

#include <algorithm>

namespace {

// Going through the string lets a value stored as " 30 " read as 30. A value that is absent, is
// not a whole number after trimming ("1.5", "abc"), or is below 1 ("0", "-5") gives fallback.
qint64 PositiveSetting(QSettings& settings, const QString& key, qint64 fallback)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok && number >= 1 ? number : fallback;
}

// "This run needs 30 searches; 12 are left today (resets at 09:00)."
QString NeedsAndLeft(qsizetype keywords, const QuotaCounts& counts, const QuotaLimits& limits,
                     const QDateTime& now, const TimeDisplay& display)
{
    const QLocale& locale = display.locale;
    // Left comes from SearchesLeft, so 120 counted against a limit of 100 reads as 0 left, not
    // -20. Each plural word follows its own number: 1 search, 0 are, 1 is.
    const qint64 left = SearchesLeft(counts, limits);
    return QStringLiteral("This run needs %1 %2; %3 %4 left today (resets at %5).")
        .arg(locale.toString(qint64(keywords)),
             keywords == 1 ? QStringLiteral("search") : QStringLiteral("searches"),
             locale.toString(left), left == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             ClockText(QuotaDayAt(now).resetUtc, display));
}

} // namespace

QuotaLimits ReadQuotaLimits()
{
    // The overload below does the reading, from whatever QSettings it is handed.
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    return ReadQuotaLimits(settings);
}

QuotaLimits ReadQuotaLimits(QSettings& settings)
{
    const QuotaLimits defaults;
    // Both keys sit inside the Quota group, and endGroup gives the caller back the group it had
    // before.
    settings.beginGroup(QStringLiteral("Quota"));
    QuotaLimits limits;
    limits.searches =
        PositiveSetting(settings, QStringLiteral("SearchesPerDay"), defaults.searches);
    limits.units = PositiveSetting(settings, QStringLiteral("UnitsPerDay"), defaults.units);
    settings.endGroup();
    return limits;
}

qint64 SearchesLeft(const QuotaCounts& counts, const QuotaLimits& limits)
{
    // With a limit of 100, 37 counted gives 63 and 130 counted gives 0.
    return std::max<qint64>(0, limits.searches - counts.searches);
}

QString QuotaStatusText(const QuotaCounts& counts, const QuotaLimits& limits, const QDateTime& now,
                        const TimeDisplay& display)
{
    const QLocale& locale = display.locale;
    return QStringLiteral(
               "Searches today: %1 of %2 \u00B7 Units today: %3 of %4 \u00B7 Resets at %5")
        .arg(locale.toString(counts.searches), locale.toString(limits.searches),
             locale.toString(counts.units), locale.toString(limits.units),
             ClockText(QuotaDayAt(now).resetUtc, display));
}

bool RunExceedsSearchesLeft(qsizetype keywords, const QuotaCounts& counts,
                            const QuotaLimits& limits)
{
    // The comparison is strictly greater: 12 keywords with 12 searches left do not exceed the
    // limit, and 13 do.
    return qint64(keywords) > SearchesLeft(counts, limits);
}

QString StartAnywayQuestion(qsizetype keywords, const QuotaCounts& counts,
                            const QuotaLimits& limits, const QDateTime& now,
                            const TimeDisplay& display)
{
    return NeedsAndLeft(keywords, counts, limits, now, display) + QStringLiteral(" Start anyway?");
}

QString SearchesLeftWarning(qsizetype keywords, const QuotaCounts& counts,
                            const QuotaLimits& limits, const QDateTime& now,
                            const TimeDisplay& display)
{
    return NeedsAndLeft(keywords, counts, limits, now, display) +
           QStringLiteral(" Going on; searches past the daily limit will fail.");
}

QString QuotaReport(const QuotaCounts& counts, const QuotaLimits& limits, const QDateTime& now,
                    const TimeDisplay& display)
{
    // QString::number ignores the locale, so the report reads the same everywhere: 10000, not
    // 10,000.
    return QStringLiteral("searches today: %1 of %2\nunits today: %3 of %4\nresets: %5\n")
        .arg(QString::number(counts.searches), QString::number(limits.searches),
             QString::number(counts.units), QString::number(limits.units),
             IsoMinuteText(QuotaDayAt(now).resetUtc, display));
}
