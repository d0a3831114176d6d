#!/usr/bin/env bash
# Writes the licence texts of what the Windows folder ships into FOLDER/licences, from Debian's
# copyright files of the same sources (the SDK was built from them) and the licences they name.
#   scripts/windows-licences.sh FOLDER
# Fails when a text it needs is missing, so that no folder ships without them.
set -euo pipefail
folder=$1
out="$folder/licences"
mkdir -p "$out"

fail() {
    echo "windows-licences: $*" >&2
    exit 1
}
doc() {
    local file="/usr/share/doc/$1/copyright"
    [ -f "$file" ] || fail "$file is missing (install $1)"
    printf '\n==== %s ====\n\n' "$file"
    cat "$file"
}
common() {
    local file="/usr/share/common-licenses/$1"
    [ -f "$file" ] || fail "$file is missing"
    printf '\n==== %s ====\n\n' "$1"
    cat "$file"
}
# Windows' Notepad wants CR LF.
crlf() { sed 's/\r*$/\r/' >"$out/$1"; }

{
    cat <<'TEXT'
Qt 6.4.2 (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Sql.dll, Qt6Network.dll and the plugins in
platforms, sqldrivers, styles and imageformats) is used under the GNU Lesser General Public
License version 3 (below, with the GNU General Public License version 3 it builds on).

Its source: Debian 12's qt6-base 6.4.2+dfsg-10 source package with its security patches
(https://snapshot.debian.org/package/qt6-base/6.4.2%2Bdfsg-10/); upstream it is
https://download.qt.io/archive/qt/6.4/6.4.2/submodules/qtbase-everywhere-src-6.4.2.tar.xz.
The DLLs are unmodified Qt; you may replace them with your own build of Qt 6.4.2 for MinGW-w64.
The bundled SQLite 3.40.1 inside the SQLite plugin is in the public domain (see SQLite.txt).
TEXT
    doc libqt6core6
    common LGPL-3
    common GPL-3
} | crlf Qt.txt
{
    echo "OpenSSL 3.0 (linked into libcurl.dll) is used under the Apache License 2.0."
    doc libssl3
    common Apache-2.0
} | crlf OpenSSL.txt
{
    echo "libcurl 7.88.1 (libcurl.dll) is used under the curl licence."
    doc libcurl4
} | crlf libcurl.txt
{
    echo "SQLite 3.40.1 (inside sqldrivers\\qsqlite.dll) is in the public domain."
    doc libsqlite3-0
} | crlf SQLite.txt
{
    echo "nlohmann_json (compiled into korvelo.exe and korvelo-cli.exe) is used under the MIT licence."
    doc nlohmann-json3-dev
} | crlf nlohmann_json.txt
{
    echo "CLI11 (compiled into korvelo-cli.exe) is used under the BSD 3-clause licence."
    doc libcli11-dev
} | crlf CLI11.txt
{
    cat <<'TEXT'
The MinGW-w64 runtime: libgcc_s_seh-1.dll and libstdc++-6.dll (GCC 12, under the GNU General
Public License version 3 with the GCC Runtime Library Exception, which lets them ship with
programs under any licence) and libwinpthread-1.dll (MinGW-w64's winpthreads, under the MIT and
BSD licences), from Debian 12's gcc-mingw-w64 and mingw-w64 packages.
TEXT
    doc gcc-mingw-w64-base
    doc mingw-w64-common
    common GPL-3
} | crlf MinGW-runtime.txt
if compgen -G "$folder/zlib1.dll" >/dev/null; then
    {
        echo "zlib (zlib1.dll) is used under the zlib licence."
        doc libz-mingw-w64
    } | crlf zlib.txt
fi
ls "$out"
