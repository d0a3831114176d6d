#pragma once

#include "core/quota/QuotaTexts.h"
#include "core/search/SearchRun.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class HistoryStore;

// The day's counts for one key: the requests Korvelo sent with it since the last midnight
// Pacific Time, as the history's request log holds them (the window and korvelo-cli alike),
// plus the requests of this program that the history did not keep (history off, or failing).
// Requests of other programs, or of Korvelo on other machines, are not seen.
//
// Reading the log costs milliseconds on a busy day, so a program that shows the counts after
// every request reads it now and then (Refresh) and adds the requests it counts itself in
// between (CountRequest, CountsAt).
class QuotaMeter
{
public:
    // historyFile: the history to read; empty reads none. The file is only read, never created
    // or changed (HistoryStore::ReadRequestCounts); one that is missing or unreadable counts
    // nothing.
    explicit QuotaMeter(QString historyFile);

    // Reads the history's request log again: the requests sent with the key since the start of
    // the quota day that holds now (the present, but for tests), with this program's requests
    // that the history did not keep. An empty key counts nothing.
    QuotaCounts Refresh(const QString& apiKey, const QDateTime& now);
    // The counts of the last Refresh for this key and quota day, plus the requests counted
    // since; a Refresh when there was none for them.
    QuotaCounts CountsAt(const QString& apiKey, const QDateTime& now);
    // True when the last Refresh found the history file but could not read it: its counts were
    // left out.
    bool HistoryUnreadable() const { return m_historyUnreadable; }

    // A request of this program, sent at sentUtc; keptByHistory: it is in the history's log.
    void CountRequest(const QString& apiKey, RequestKind kind, const QDateTime& sentUtc,
                      bool keptByHistory);

private:
    struct Counted
    {
        QString fingerprint;
        RequestKind kind;
        QDateTime sentUtc;
        bool kept;
        qint64 number; // in the order counted
    };
    // The requests counted here that the last reading of the log does not hold.
    QuotaCounts CountedBeside(const QString& fingerprint, const QDateTime& dayStart) const;

    QString m_historyFile;
    QList<Counted> m_counted;
    qint64 m_lastNumber = 0;
    bool m_historyUnreadable = false;
    // The last reading of the log.
    QString m_readFingerprint;
    QDateTime m_readDayStart;
    QuotaCounts m_readCounts;
    qint64 m_readAfterNumber = 0; // the last request counted before it
};

// The most search requests a run of these lines may send: one per page a non-blank line may need
// (PagesPerKeyword), from resume's line on when one is given, less the pages of that line whose
// responses are kept.
int SearchesNeeded(const QStringList& lines, const ResumePoint* resume = nullptr,
                   const SearchOptions& options = {});

// Stands between the run and its host, inside the history recorder, so that each request is in
// the history before it sees it. After each finished request it counts the request with the
// meter (kept when keptBy is open; null: no history), then calls counted (the window shows the
// new counts).
class QuotaObserver : public ForwardingHost
{
public:
    QuotaObserver(QuotaMeter& meter, const QString& apiKey, const HistoryStore* keptBy,
                  SearchHost& inner, std::function<void()> counted = {});

    void RequestFinished(RequestKind kind, const QString& subject, int status,
                         const QByteArray& body, qint64 elapsedMs) override;

private:
    QuotaMeter& m_meter;
    QString m_apiKey;
    const HistoryStore* m_keptBy;
    std::function<void()> m_counted;
};
