#include "core/platform/SecretStore.h"

#include "core/UserError.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>

#include <wincred.h>
#else
#include "core/platform/DebugLog.h"
#include "core/platform/KeyringModule.h"

#include <dlfcn.h>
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

// The keyring module's functions, or none when it cannot be loaded: then the keyring counts as
// one that cannot be reached.
struct KeyringFunctions
{
    ReadKeyringEntryFunction* read = nullptr;
    WriteKeyringEntryFunction* write = nullptr;
    RemoveKeyringEntryFunction* remove = nullptr;
};

// Loads the module once, on the first use of the key store (thread-safe). dlopen is called from
// here, inside the program, so the dynamic loader searches the program's own run path: the
// build folder in the build tree, the package's library folder once installed. (QLibrary would
// call it from Qt Core, whose run path does not lead there.) The module stays loaded.
const KeyringFunctions& Keyring()
{
    static const KeyringFunctions functions = [] {
        void* module = dlopen(KORVELO_KEYRING_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            if (DebugLogEnabled())
                DebugLog(QStringLiteral("keyring module: ") + QString::fromLocal8Bit(dlerror()));
            return KeyringFunctions{};
        }
        KeyringFunctions found{
            reinterpret_cast<ReadKeyringEntryFunction*>(dlsym(module, ReadKeyringEntryName)),
            reinterpret_cast<WriteKeyringEntryFunction*>(dlsym(module, WriteKeyringEntryName)),
            reinterpret_cast<RemoveKeyringEntryFunction*>(dlsym(module, RemoveKeyringEntryName))};
        if (!found.read || !found.write || !found.remove) {
            if (DebugLogEnabled())
                DebugLog(QStringLiteral("keyring module: a function is missing"));
            return KeyringFunctions{};
        }
        return found;
    }();
    return functions;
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
    QString key;
    if (Keyring().read && Keyring().read(ServiceName, ValueName, key))
        return {key, {}};
    // No entry, or a keyring that cannot be read for this user: no key. An unreadable keyring
    // is not reported here; a later save reports it.
    return {};
}

void SaveApiKey(const QString& key)
{
    if (!Keyring().write || !Keyring().write(ServiceName, ValueName, key))
        throw UserError(Formatted("Failed to set data for '%s'"));
    RemovePlainValue();
}

void ClearApiKey()
{
    RemovePlainValue();
    if (!Keyring().remove || Keyring().remove(ServiceName, ValueName) == KeyringRemoval::Failed)
        throw UserError(Formatted("Failed to remove data for '%s'"));
}

#endif
