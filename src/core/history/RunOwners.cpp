/*
 * Records who writes a run through lock files. Taking a lock gives the program a fresh owner token
 * and holds a lock file named after it. Finding interrupted runs checks, for each running run,
 * whether its owner's lock is still held. That check reads all candidates first and updates them
 * afterwards, one by one.
 */
#include "core/history/RunOwners.h"

#include "core/history/HistoryDatabase.h"
#include "core/platform/FileLock.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <utility>

namespace {

QString LockFileName(const HistoryDatabase& database, const QString& token)
{
    // For a history at /data/history.sqlite and a token t, this gives /data/history-locks/t.lock.
    return QFileInfo(database.FileName()).absolutePath() + QStringLiteral("/history-locks/") +
           token + QStringLiteral(".lock");
}

} // namespace

std::unique_ptr<FileLock> TakeOwnerLock(HistoryDatabase& database, QString& token)
{
    token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString fileName = LockFileName(database, token);
    // A folder that cannot be made shows up only as a lock that is not held below.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    auto lock = std::make_unique<FileLock>(fileName);
    if (!lock->IsHeld()) {
        database.SwitchOff(QStringLiteral("the lock file \"%1\" cannot be made").arg(fileName));
        return nullptr;
    }
    return lock;
}

void MarkInterruptedRuns(HistoryDatabase& database)
{
    QSqlQuery query;
    if (!database.Execute(query, QStringLiteral("SELECT id, owner FROM runs WHERE state = "
                                                "'running'")))
        return;
    QList<std::pair<qint64, QString>> gone;
    while (query.next()) {
        const QString owner = query.value(1).toString();
        // A run without an owner has no lock anyone could hold, so it counts as gone, like one
        // whose lock is free; any other lock state leaves the run running.
        if (owner.isEmpty() || CheckFileLock(LockFileName(database, owner)) == LockState::Free)
            gone.append({query.value(0).toLongLong(), owner});
    }
    // Ends the read before the updates run on the same database.
    query.finish();
    for (const auto& [id, owner] : gone) {
        QSqlQuery update;
        // State and owner are checked again so a run whose state or owner changed since the read
        // is left alone; IS, unlike =, also matches the NULL bound for an empty owner.
        if (!database.Execute(update,
                              QStringLiteral("UPDATE runs SET state = 'interrupted', owner = NULL "
                                             "WHERE id = ? AND state = 'running' AND owner IS ?"),
                              {id, owner.isEmpty() ? QVariant() : QVariant(owner)}))
            return;
    }
}
