#pragma once

#include <QString>

// The API key's per-user storage. The key lives in the desktop keyring (service "Korvelo",
// entry "APIkey"). A plain text value under QSettings("Pelmont", "Korvelo"), group "Settings",
// key "APIkey", placed there by hand, is read first: when it is there, it is the key, whatever
// the keyring holds; the next save moves it into the keyring. There is never a plain-text
// fallback for writing.
//
// On Windows the keyring is the Credential Manager: a generic credential of the current user
// named "Korvelo/APIkey" holding the key as UTF-8; the plain value is in the registry
// (HKEY_CURRENT_USER\Software\Pelmont\Korvelo\Settings).
//
// The keyring is asynchronous; these functions wait for it in a local event loop, so they need a
// QCoreApplication (or QApplication) on the calling thread. While they wait, user input events
// are held back. The key is never logged.

struct LoadedKey
{
    QString key;   // empty: no key
    QString error; // a message for the standard error box, or empty
};

// Reads the key: the plain value when it is there (not missing, not empty), else the keyring's.
// Never throws: a store that cannot be reached gives an empty key without a message; a plain
// value of a type other than text gives an empty key and "Invalid data type for 'APIkey'".
LoadedKey LoadApiKey();

// Writes the key into the keyring exactly as given, then removes the plain value. Throws
// UserError "Failed to set data for 'APIkey'" when the keyring refuses; the plain value is then
// left as it was.
void SaveApiKey(const QString& key);

// Removes the key from the keyring and the plain value. Throws UserError
// "Failed to remove data for 'APIkey'" when the keyring refuses.
void ClearApiKey();
