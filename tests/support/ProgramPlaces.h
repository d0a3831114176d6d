#pragma once

#include <QDir>
#include <QString>

// The folder where the programs keep the user's data (the history) on Windows: the profile's
// roaming application data under the programs' names. A test cannot move it there as it does
// with XDG_DATA_HOME elsewhere; a test that empties it runs in a Wine prefix of its own
// (KORVELO_WINE_OWN_PREFIX, scripts/wine-run.sh).
inline QString WindowsDataFolder()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) +
           QStringLiteral("/Pelmont/Korvelo");
}
