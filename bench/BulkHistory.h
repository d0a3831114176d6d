#pragma once

// Writes a large history fast for the benchmarks that read one: the store makes the file and its
// tables, then runs, searches, requests and rows go in through a connection of its own, in one
// transaction, as fast as SQLite allows. Finish commits and closes it.

#include "core/VideoRecord.h"
#include "core/files/ProjectFile.h"
#include "core/history/HistoryStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

class BulkHistory
{
public:
    BulkHistory(const QString& fileName, const QString& connection) : m_connection(connection)
    {
        {
            HistoryStore create(fileName, 0);
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(fileName);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
        QStringList fieldNames;
        QStringList marks = {"?", "?", "?"};
        for (int i = 0; i < StoredFieldCount; ++i) {
            fieldNames.append(QStringLiteral("\"%1\"").arg(QLatin1String(StoredFieldName(i))));
            marks.append("?");
        }
        m_run = QSqlQuery(db);
        m_run.prepare("INSERT INTO runs (started, ended, source, keyword_lines, state, "
                      "key_fingerprint, next_line, next_number) VALUES (?, ?, 'cli', ?, "
                      "'completed', ?, ?, 0)");
        m_row = QSqlQuery(db);
        m_row.prepare(QStringLiteral("INSERT INTO rows (run, position, arrived, %1) VALUES (%2)")
                          .arg(fieldNames.join(", "), marks.join(", ")));
        m_request = QSqlQuery(db);
        m_request.prepare("INSERT INTO requests (run, sent, kind, subject, status, duration_ms, "
                          "key_fingerprint) VALUES (?, ?, ?, ?, 200, 100, ?)");
        m_search = QSqlQuery(db);
        m_search.prepare("INSERT INTO searches (run, line, number_before, started, status, body) "
                         "VALUES (?, ?, ?, ?, 200, ?)");
    }
    BulkHistory(const BulkHistory&) = delete;
    BulkHistory& operator=(const BulkHistory&) = delete;

    // A completed command-line run of these keyword lines, started and ended at time; its id.
    qint64 AddRun(const QString& time, const QStringList& lines, const QString& fingerprint)
    {
        m_run.addBindValue(time);
        m_run.addBindValue(time);
        m_run.addBindValue(QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact)));
        m_run.addBindValue(fingerprint);
        m_run.addBindValue(lines.size());
        m_run.exec();
        return m_run.lastInsertId().toLongLong();
    }

    // Line line's search with its response body, numbered on from numberBefore.
    void AddSearch(qint64 run, int line, int numberBefore, const QString& time,
                   const QByteArray& body)
    {
        m_search.addBindValue(run);
        m_search.addBindValue(line);
        m_search.addBindValue(numberBefore);
        m_search.addBindValue(time);
        m_search.addBindValue(body);
        m_search.exec();
    }

    // A request that got 200 ("search" or "details").
    void AddRequest(qint64 run, const QString& time, const char* kind, const QString& subject,
                    const QString& fingerprint)
    {
        m_request.addBindValue(run);
        m_request.addBindValue(time);
        m_request.addBindValue(kind);
        m_request.addBindValue(subject);
        m_request.addBindValue(fingerprint);
        m_request.exec();
    }

    void AddRow(qint64 run, int position, const QString& time, const VideoRecord& record)
    {
        m_row.addBindValue(run);
        m_row.addBindValue(position);
        m_row.addBindValue(time);
        for (int f = 0; f < StoredFieldCount; ++f) {
            const QVariant value = StoredFieldValue(record, f);
            const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
            m_row.addBindValue(nullText ? QVariant(QStringLiteral("")) : value);
        }
        m_row.exec();
    }

    // Commits, folds the log into the file and closes the connection.
    void Finish()
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection);
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        for (QSqlQuery* query : {&m_run, &m_row, &m_request, &m_search})
            *query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }

private:
    QString m_connection;
    QSqlQuery m_run;
    QSqlQuery m_row;
    QSqlQuery m_request;
    QSqlQuery m_search;
};
