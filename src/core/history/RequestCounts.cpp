/*
 * Counts the requests sent with one key fingerprint since a given time by reading the history file
 * through its own short-lived SQLite connection, apart from any store. The path is first checked
 * to be a regular file, then one grouped query counts the requests by kind, and the connection is
 * closed and removed before returning. Any failure on the way gives nothing.
 */
#include "core/history/RequestCounts.h"

#include "core/history/HistoryColumns.h"
#include "core/history/HistoryDatabase.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

std::optional<RequestCounts> ReadRequestCountsFromFile(const QString& fileName,
                                                       const QString& keyFingerprint,
                                                       const QDateTime& sinceUtc)
{
    // SQLite would make a missing file. A link or a special file is no history, as for the
    // store.
    const QFileInfo info(fileName);
    // isSymLink is asked first because isFile follows links; a missing path fails isFile, so
    // SQLite never opens, and so never creates, it.
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    // A fresh name per call keeps this connection apart from every other connection in the
    // program, even when calls overlap.
    const QString connection =
        QStringLiteral("counts-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<RequestCounts> counts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(fileName);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(HistoryDatabase::BusyTimeoutMs));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.prepare(QStringLiteral("SELECT kind, COUNT(*) FROM requests WHERE "
                                             "key_fingerprint = ? AND sent >= ? GROUP BY kind"))) {
                query.addBindValue(keyFingerprint);
                query.addBindValue(TimeText(sinceUtc));
                if (query.exec()) {
                    // Made only once the query has run, so a file with no matching requests gives
                    // zero counts, not nothing.
                    counts.emplace();
                    while (query.next()) {
                        // Every kind other than search is added into details, so details and
                        // channels requests land in one count.
                        if (query.value(0).toString() == KindName(RequestKind::Search))
                            counts->searches = query.value(1).toLongLong();
                        else
                            counts->details += query.value(1).toLongLong();
                    }
                }
            }
        }
        db.close();
    }
    // Done after the block so that the database and query objects no longer exist; otherwise Qt
    // warns that the connection is still in use.
    QSqlDatabase::removeDatabase(connection);
    return counts;
}
