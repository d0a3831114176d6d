#pragma once

#include <QString>

// The desktop keyring's jobs live in a module of their own, korvelo-keyring, which the key store
// (SecretStore.cpp) loads on its first use: its libraries (QtKeychain, Qt D-Bus and what they
// need) then load only in runs that touch the key store. Not on Windows, whose key store is the
// Credential Manager.
//
// Each function runs one keyring job to its end in a local event loop (user input held back), so
// it needs a QCoreApplication on the calling thread; without one it fails. No insecure fallback.

enum class KeyringRemoval : int
{
    Removed,
    NotFound,
    Failed
};

// The module's functions, looked up by these names.
extern "C" {
// True with the entry's text in value when the keyring holds the entry and could be read.
using ReadKeyringEntryFunction = bool(const QString& service, const QString& entry, QString& value);
// True when the keyring stored value under the entry.
using WriteKeyringEntryFunction = bool(const QString& service, const QString& entry,
                                       const QString& value);
using RemoveKeyringEntryFunction = KeyringRemoval(const QString& service, const QString& entry);
}

inline constexpr char ReadKeyringEntryName[] = "ReadKeyringEntry";
inline constexpr char WriteKeyringEntryName[] = "WriteKeyringEntry";
inline constexpr char RemoveKeyringEntryName[] = "RemoveKeyringEntry";
