#include "quota/QuotaMeter.h"

#include "history/HistoryStore.h"
#include "search/KeywordList.h"

#include <QFileInfo>

#include <algorithm>

QuotaMeter::QuotaMeter(QString historyFile) : m_historyFile(std::move(historyFile)) {}

QuotaMeter::~QuotaMeter() = default;

QuotaCounts QuotaMeter::CountsAt(const QString& apiKey, const QDateTime& now)
{
    QuotaCounts counts;
    m_historyUnreadable = false;
    if (apiKey.isEmpty())
        return counts;
    const QString fingerprint = KeyFingerprint(apiKey);
    const QDateTime start = QuotaDayAt(now).startUtc;
    if (!m_historyFile.isEmpty()) {
        if (const std::optional<RequestCounts> kept =
                HistoryStore::ReadRequestCounts(m_historyFile, fingerprint, start)) {
            counts.searches = kept->searches;
            counts.units = kept->details;
        } else {
            m_historyUnreadable = QFileInfo::exists(m_historyFile);
        }
    }
    for (const Unkept& request : std::as_const(m_unkept)) {
        if (request.fingerprint != fingerprint || request.sentUtc < start)
            continue;
        if (request.kind == RequestKind::Search)
            ++counts.searches;
        else
            ++counts.units;
    }
    return counts;
}

void QuotaMeter::CountUnkept(const QString& apiKey, RequestKind kind, const QDateTime& sentUtc)
{
    m_unkept.append({KeyFingerprint(apiKey), kind, sentUtc.toUTC()});
}

int SearchesNeeded(const QStringList& lines, const ResumePoint* resume)
{
    const qsizetype first = resume ? std::clamp<qsizetype>(resume->lineIndex, 0, lines.size()) : 0;
    int searches = KeywordCount(lines.mid(first));
    if (resume && resume->searchBody && first < lines.size() &&
        !KeywordOfLine(lines[first]).isEmpty())
        --searches;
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
    if (!m_keptBy || !m_keptBy->IsOpen())
        m_meter.CountUnkept(m_apiKey, kind, QDateTime::currentDateTimeUtc().addMSecs(-elapsedMs));
    ForwardingHost::RequestFinished(kind, subject, status, body, elapsedMs);
    if (m_counted)
        m_counted();
}
