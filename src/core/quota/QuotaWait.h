#pragma once

#include "core/quota/QuotaDay.h"
#include "core/search/SearchRun.h"

#include <QDateTime>
#include <QString>

#include <functional>

// Waiting for the quota's reset (midnight Pacific Time), for runs on a schedule.

// The clock a wait reads and sleeps by: the machine's. Tests give one that moves only when it
// is slept on, so that nothing really waits.
class QuotaClock
{
public:
    virtual ~QuotaClock() = default;
    virtual QDateTime NowUtc() const;
    virtual void Sleep(qint64 milliseconds);
};

// A clock that starts at the time given and moves only by what is slept.
class SteppedQuotaClock : public QuotaClock
{
public:
    explicit SteppedQuotaClock(QDateTime startUtc) : m_now(std::move(startUtc)) {}
    QDateTime NowUtc() const override { return m_now; }
    void Sleep(qint64 milliseconds) override { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now;
};

// True when a failed search says the day's quota is used up (quotaExceeded, dailyLimitExceeded).
bool IsDailyQuotaFailure(const FailedRequest& failure);

// The one line said before a wait: "Waiting until 2024-06-02 09:00 for the daily quota to reset
// (midnight Pacific Time)." (the reset in the display's zone).
QString QuotaWaitLine(const QDateTime& resetUtc, const TimeDisplay& display);

// Sleeps, a second at most at a time, until the clock has passed resetUtc (and a few seconds
// more, so that the API's day has turned too), or until stop() says true. True when the reset
// came, false when stopped.
bool WaitForQuotaReset(QuotaClock& clock, const QDateTime& resetUtc,
                       const std::function<bool()>& stop);
