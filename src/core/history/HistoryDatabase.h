#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

class QSqlQuery;

// The history's SQLite file through its life: made (mode 0600) or opened, its tables made,
// switched to WAL; a damaged file moved aside; and at the first failure, closed for good with
// one warning in plain words.
class HistoryDatabase
{
public:
    // Long enough for another program's commit to finish, short enough that a file locked for
    // good costs a run one short wait before it goes on without the history.
    static constexpr int BusyTimeoutMs = 1000;

    explicit HistoryDatabase(const QString& fileName);
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    // Absolute; empty when there is no per-user data folder.
    const QString& FileName() const { return m_fileName; }
    bool IsOpen() const { return m_open; }
    const QString& Problem() const { return m_problem; }

    // Opens the file, creating it and its folder when missing, and makes its tables. A path that
    // is a link, a folder or a special file is "not a regular file" and left as it is. False when
    // the database is off, or when the file was damaged and moved aside (WasPutAside: opening
    // again starts a fresh one).
    bool Open();
    bool WasPutAside() const { return m_putAside; }
    // Called whenever the database closes, a failure included, before its connection goes.
    void SetClosing(std::function<void()> closing) { m_closing = std::move(closing); }

    // The database's failure: closes it and keeps the warning "The research history is off:
    // <detail>. ...". Always false.
    bool SwitchOff(const QString& detail);

    // Each runs a statement when the database is open. A failed one moves a damaged file aside,
    // and anything else switches the database off with the statement's error in the warning.
    bool Run(const QString& statement);
    bool Prepare(QSqlQuery& query, const QString& statement);
    // Binds the values in order to a prepared query and runs it.
    bool Execute(QSqlQuery& query, const QVariantList& values = {});
    // Prepares, binds and runs; the query then holds the result.
    bool Execute(QSqlQuery& query, const QString& statement, const QVariantList& values = {});

    // FULL makes a commit wait until the disk has it, NORMAL does not.
    bool SetDurable(bool durable);

private:
    bool OpenFile();
    bool PrepareSchema();
    bool UseWriteAheadLog();
    int UserVersion();
    void Close();
    bool FailWith(const QString& problem);
    bool Fail(const QSqlQuery& query);
    bool PutAside();

    QString m_fileName;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_open = false;
    bool m_putAside = false;
    QString m_problem;
    std::function<void()> m_closing;
};

// The first warning any history gave since the program started, once; empty after that and when
// none was given.
QString TakeHistoryWarning();
