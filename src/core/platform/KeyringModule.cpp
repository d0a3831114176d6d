// The korvelo-keyring module: the desktop keyring through QtKeychain (see KeyringModule.h).

#include "core/platform/KeyringModule.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

#include <type_traits>

namespace {

// Runs a keyring job to its end; true when it ended without an error. The job may finish inside
// start() already (no backend at all), so the loop only runs when it has not.
bool RunToEnd(QKeychain::Job& job, const QString& entry)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(entry);
    // Without an application object nothing would deliver the job's answer.
    if (!QCoreApplication::instance())
        return false;
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && job.error() == QKeychain::NoError;
}

} // namespace

extern "C" {

Q_DECL_EXPORT bool ReadKeyringEntry(const QString& service, const QString& entry, QString& value)
{
    QKeychain::ReadPasswordJob job(service);
    if (!RunToEnd(job, entry))
        return false;
    value = job.textData();
    return true;
}

Q_DECL_EXPORT bool WriteKeyringEntry(const QString& service, const QString& entry,
                                     const QString& value)
{
    QKeychain::WritePasswordJob job(service);
    job.setTextData(value);
    return RunToEnd(job, entry);
}

Q_DECL_EXPORT KeyringRemoval RemoveKeyringEntry(const QString& service, const QString& entry)
{
    QKeychain::DeletePasswordJob job(service);
    if (RunToEnd(job, entry))
        return KeyringRemoval::Removed;
    return job.error() == QKeychain::EntryNotFound ? KeyringRemoval::NotFound
                                                   : KeyringRemoval::Failed;
}

} // extern "C"

// The key store calls these through the types it looks them up as.
static_assert(std::is_same_v<decltype(ReadKeyringEntry), ReadKeyringEntryFunction>);
static_assert(std::is_same_v<decltype(WriteKeyringEntry), WriteKeyringEntryFunction>);
static_assert(std::is_same_v<decltype(RemoveKeyringEntry), RemoveKeyringEntryFunction>);
