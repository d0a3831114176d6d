/*
 * Tells a failed search that says the day's quota is used up, and waits by a clock that can be
 * swapped until just past the reset. WaitForQuotaReset asks stop before each sleep, so a stop is
 * seen within one step.
 */
#include "core/quota/QuotaWait.h"

#include "core/search/ApiError.h"

#include <QThread>

#include <algorithm>

namespace {

// The API's clock and ours may differ by a little.
constexpr qint64 SlackMs = 5000;
constexpr qint64 StepMs = 1000;

} // namespace

QDateTime QuotaClock::NowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

void QuotaClock::Sleep(qint64 milliseconds)
{
    // A negative wait becomes 0 before the unsigned cast.
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, milliseconds)));
}

bool IsDailyQuotaFailure(const FailedRequest& failure)
{
    return failure.kind == RequestKind::Search &&
           ReasonKind(ReadApiError(failure.body).reason) == ApiReason::QuotaUsedUp;
}

QString QuotaWaitLine(const QDateTime& resetUtc, const TimeDisplay& display)
{
    return QStringLiteral("Waiting until %1 for the daily quota to reset (midnight Pacific Time).")
        .arg(IsoMinuteText(resetUtc, display));
}

bool WaitForQuotaReset(QuotaClock& clock, const QDateTime& resetUtc,
                       const std::function<bool()>& stop)
{
    const QDateTime until = resetUtc.addMSecs(SlackMs);
    for (;;) {
        if (stop && stop())
            return false;
        const qint64 left = clock.NowUtc().msecsTo(until);
        if (left <= 0)
            return true;
        // Example: with 2500 ms left it sleeps 1000, then 1000, then 500, and it rereads the clock
        // after each sleep.
        clock.Sleep(std::min(left, StepMs));
    }
}
