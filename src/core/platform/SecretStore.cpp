#include "core/platform/SecretStore.h"

#include "core/UserError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>

#include <wincred.h>
#else
#include <qt6keychain/keychain.h>
#endif

namespace {

const QString ServiceName = QStringLiteral("Korvelo");
const QString ValueName = QStringLiteral("APIkey");
const QString SettingsPath = QStringLiteral("Settings/APIkey");

QString Formatted(const char* format)
{
    return QString::fromLatin1(format).replace(QLatin1String("%s"), ValueName);
}

#ifdef Q_OS_WIN

// A generic credential of the current user, named as the keyring entry is: "Korvelo/APIkey".
const QString TargetName = ServiceName + u'/' + ValueName;

LPWSTR Wide(const QString& text)
{
    return const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(text.utf16()));
}

#else

// Runs a keyring job to its end; true when it ended without an error. The job may finish inside
// start() already (no backend at all), so the loop only runs when it has not.
bool RunToEnd(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(ValueName);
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

#endif

// The plain value: text up to its first NUL; missing or zero length: empty.
LoadedKey ReadPlainValue()
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    if (settings.status() != QSettings::NoError)
        return {};
    const QVariant value = settings.value(SettingsPath);
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        if (nul >= 0)
            text.truncate(nul);
        return {text, {}};
    }
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty())
        return {};
    return {{}, Formatted("Invalid data type for '%s'")};
}

void RemovePlainValue()
{
    QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    if (settings.contains(SettingsPath)) {
        settings.remove(SettingsPath);
        settings.sync();
    }
}

} // namespace

#ifdef Q_OS_WIN

LoadedKey LoadApiKey()
{
    // A value placed under the plain name is used at the next start, also over a stored key;
    // the next save moves it into the Credential Manager.
    const LoadedKey plain = ReadPlainValue();
    if (!plain.key.isEmpty() || !plain.error.isEmpty())
        return plain;
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(Wide(TargetName), CRED_TYPE_GENERIC, 0, &credential))
        return {}; // no entry, or a store that cannot be read: no key, as with the keyring
    const QString key = QString::fromUtf8(reinterpret_cast<const char*>(credential->CredentialBlob),
                                          qsizetype(credential->CredentialBlobSize));
    CredFree(credential);
    return {key, {}};
}

void SaveApiKey(const QString& key)
{
    // The key as UTF-8, as the keyring holds it.
    QByteArray blob = key.toUtf8();
    const QString userName = ValueName;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = Wide(TargetName);
    credential.UserName = Wide(userName);
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist =
        CRED_PERSIST_LOCAL_MACHINE; // this user on this machine, kept across logons
    const bool written = CredWriteW(&credential, 0);
    blob.fill('\0');
    if (!written)
        throw UserError(Formatted("Failed to set data for '%s'"));
    RemovePlainValue();
}

void ClearApiKey()
{
    RemovePlainValue();
    if (!CredDeleteW(Wide(TargetName), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND)
        throw UserError(Formatted("Failed to remove data for '%s'"));
}

#else

LoadedKey LoadApiKey()
{
    // A value placed under the plain name is used at the next start, also over a key in the
    // keyring; the next save moves it into the keyring.
    const LoadedKey plain = ReadPlainValue();
    if (!plain.key.isEmpty() || !plain.error.isEmpty())
        return plain;
    QKeychain::ReadPasswordJob job(ServiceName);
    if (RunToEnd(job))
        return {job.textData(), {}};
    // No entry, or a keyring that cannot be read for this user: no key. An unreadable keyring
    // is not reported here; a later save reports it.
    return {};
}

void SaveApiKey(const QString& key)
{
    QKeychain::WritePasswordJob job(ServiceName);
    job.setTextData(key);
    if (!RunToEnd(job))
        throw UserError(Formatted("Failed to set data for '%s'"));
    RemovePlainValue();
}

void ClearApiKey()
{
    RemovePlainValue();
    QKeychain::DeletePasswordJob job(ServiceName);
    if (!RunToEnd(job) && job.error() != QKeychain::EntryNotFound)
        throw UserError(Formatted("Failed to remove data for '%s'"));
}

#endif
