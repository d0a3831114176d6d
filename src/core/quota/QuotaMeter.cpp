/*
 * Counts today's API requests for a key by adding two sources: the counts read from the history
 * file since the current quota day began, and requests recorded in memory as they finish. Each
 * recorded request carries a rising number and a flag for whether history also kept it, so after a
 * read the kept ones already in the file are not counted twice. CountsAt reads again whenever the
 * key or the quota day changes. QuotaObserver feeds the meter from finished requests.
 */
#include "core/quota/QuotaMeter.h"

#include "core/history/HistoryStore.h"
#include "core/search/KeywordList.h"

#include <QFileInfo>

#include <algorithm>

QuotaMeter::QuotaMeter(QString historyFile) : m_historyFile(std::move(historyFile)) {}

QuotaCounts QuotaMeter::Refresh(const QString& apiKey, const QDateTime& now)
{
    m_historyUnreadable = false;
    m_readFingerprint.clear();
    if (apiKey.isEmpty())
        return QuotaCounts();
    const QString fingerprint = KeyFingerprint(apiKey);
    const QDateTime dayStart = QuotaDayAt(now).startUtc;
    std::optional<RequestCounts> read;
    if (!m_historyFile.isEmpty()) {
        read = HistoryStore::ReadRequestCounts(m_historyFile, fingerprint, dayStart);
        // Counts as unreadable only when the file exists; a missing file simply means there are no
        // counts yet.
        m_historyUnreadable = !read && QFileInfo::exists(m_historyFile);
    }
    m_readFingerprint = fingerprint;
    m_readDayStart = dayStart;
    if (read) {
        m_readCounts = {read->searches, read->details};
        // What the log holds now need not be kept here any more.
        m_counted.removeIf([](const Counted& request) { return request.kept; });
        // Kept requests numbered up to here are covered by the read counts; kept requests counted
        // after this point count in memory until the next read.
        m_readAfterNumber = m_lastNumber;
    } else {
        // Nothing read: every request counted here counts.
        m_readCounts = QuotaCounts();
        m_readAfterNumber = 0;
    }
    return CountsAt(apiKey, now);
}

QuotaCounts QuotaMeter::CountsAt(const QString& apiKey, const QDateTime& now)
{
    if (apiKey.isEmpty())
        return QuotaCounts();
    const QString fingerprint = KeyFingerprint(apiKey);
    const QDateTime dayStart = QuotaDayAt(now).startUtc;
    // A different key or a new quota day makes the previous read stale, so the read is redone.
    if (fingerprint != m_readFingerprint || dayStart != m_readDayStart)
        return Refresh(apiKey, now);
    QuotaCounts counts = CountedBeside(fingerprint, dayStart);
    counts.searches += m_readCounts.searches;
    counts.units += m_readCounts.units;
    return counts;
}

QuotaCounts QuotaMeter::CountedBeside(const QString& fingerprint, const QDateTime& dayStart) const
{
    QuotaCounts counts;
    for (const Counted& request : m_counted) {
        if (request.fingerprint != fingerprint || request.sentUtc < dayStart)
            continue;
        // A kept request counted before the reading is in it.
        if (request.kept && request.number <= m_readAfterNumber)
            continue;
        // Every non-search request adds one unit, just as the read counts take history's details
        // as units.
        if (request.kind == RequestKind::Search)
            ++counts.searches;
        else
            ++counts.units;
    }
    return counts;
}

void QuotaMeter::CountRequest(const QString& apiKey, RequestKind kind, const QDateTime& sentUtc,
                              bool keptByHistory)
{
    m_counted.append(
        {KeyFingerprint(apiKey), kind, sentUtc.toUTC(), keptByHistory, ++m_lastNumber});
}

int SearchesNeeded(const QStringList& lines, const ResumePoint* resume,
                   const SearchOptions& options)
{
    // A resume index out of range is clamped, so an index past the end leaves no keyword lines to
    // search.
    const qsizetype first = resume ? std::clamp<qsizetype>(resume->lineIndex, 0, lines.size()) : 0;
    const int pages = PagesPerKeyword(options);
    int searches = KeywordCount(lines.mid(first)) * pages;
    if (resume && resume->searchBody && first < lines.size() &&
        !KeywordOfLine(lines[first]).isEmpty())
        searches -= std::min<int>(pages, 1 + int(resume->laterPages.size()));
    if (resume) {
        for (auto later = resume->laterSearchBodies.cbegin();
             later != resume->laterSearchBodies.cend(); ++later) {
            if (later.key() > first && later.key() < lines.size() &&
                !KeywordOfLine(lines[later.key()]).isEmpty())
                --searches;
        }
    }
    return searches;
}

QuotaObserver::QuotaObserver(QuotaMeter& meter, const QString& apiKey, const HistoryStore* keptBy,
                             SearchHost& inner, std::function<void()> counted)
    : ForwardingHost(inner), m_meter(meter), m_apiKey(apiKey), m_keptBy(keptBy),
      m_counted(std::move(counted))
{
}

void QuotaObserver::RequestFinished(RequestKind kind, const QString& subject, int status,
                                    const QByteArray& body, qint64 elapsedMs)
{
    // The history recorder outside has kept the request already, unless it is off or failed.
    m_meter.CountRequest(m_apiKey, kind, QDateTime::currentDateTimeUtc().addMSecs(-elapsedMs),
                         m_keptBy && m_keptBy->IsOpen());
    ForwardingHost::RequestFinished(kind, subject, status, body, elapsedMs);
    // Called after forwarding, so any listener sees the request already counted.
    if (m_counted)
        m_counted();
}
