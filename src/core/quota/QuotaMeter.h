#pragma once

#include "quota/QuotaTexts.h"
#include "search/SearchRun.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class HistoryStore;

// The day's counts for one key: the requests Korvelo sent with it since the last midnight
// Pacific Time, as the history's request log holds them (the window and korvelo-cli alike),
// plus the requests of this program that the history did not keep (history off, or failing).
// Requests of other programs, or of Korvelo on other machines, are not seen.
class QuotaMeter
{
public:
    // historyFile: the history to read; empty reads none. The file is only read, never created
    // or changed (HistoryStore::ReadRequestCounts); one that is missing or unreadable counts
    // nothing.
    explicit QuotaMeter(QString historyFile);
    ~QuotaMeter();
    QuotaMeter(const QuotaMeter&) = delete;
    QuotaMeter& operator=(const QuotaMeter&) = delete;

    // Requests sent with the key since the start of the quota day that holds now (the present,
    // but for tests). An empty key counts nothing.
    QuotaCounts CountsAt(const QString& apiKey, const QDateTime& now);
    // True when the last CountsAt found the history file but could not read it: its counts
    // were left out.
    bool HistoryUnreadable() const { return m_historyUnreadable; }
    // A request of this program that the history did not keep; sentUtc: when it was sent.
    void CountUnkept(const QString& apiKey, RequestKind kind, const QDateTime& sentUtc);

private:
    struct Unkept
    {
        QString fingerprint;
        RequestKind kind;
        QDateTime sentUtc;
    };

    QString m_historyFile;
    QList<Unkept> m_unkept;
    bool m_historyUnreadable = false;
};

// The search requests a run of these lines sends: one per non-blank line, from resume's line on
// when one is given, less the search of that line when its response is kept.
int SearchesNeeded(const QStringList& lines, const ResumePoint* resume = nullptr);

// Stands between the run and its host, inside the history recorder, so that each request is in
// the history before it sees it. After each finished request it counts the request with the
// meter when keptBy did not keep it (null: no history), then calls counted (the window shows
// the new counts).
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
