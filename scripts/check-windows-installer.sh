#!/usr/bin/env bash
# Installs Korvelo's Windows installer silently under Wine, checks the installed programs run
# from the installed folder alone, uninstalls silently and checks that the user's settings,
# stored key and history stay. Called by scripts/build-windows.sh --test inside its prefix.
#   scripts/check-windows-installer.sh Korvelo-VERSION-setup.exe [built korvelo-cli.exe]
# The second program, run with the DLL folders of WINEPATH, checks the stored key after the
# uninstall.
set -euo pipefail
installer=$1
built_cli=${2:-}
build_path=${WINEPATH:-}
if [ -z "${WINEPREFIX:-}" ]; then
    echo "check-windows-installer: WINEPREFIX must name a throwaway prefix" >&2
    exit 2
fi
export WINEDEBUG=-all
# The installed programs must find everything beside them: no DLL folders, no plugin path.
unset WINEPATH
wine reg delete 'HKCU\Environment' /v QT_PLUGIN_PATH /f >/dev/null 2>&1 || true
wineserver -w

fail() {
    echo "check-windows-installer: $*" >&2
    exit 1
}
unix_path() { winepath -u "$1" 2>/dev/null; }
windows_variable() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
registry_has() { wine reg query "$1" "${@:2}" >/dev/null 2>&1; }

local_data=$(unix_path "$(windows_variable LOCALAPPDATA)")
roaming=$(unix_path "$(windows_variable APPDATA)")
folder="$local_data/Programs/Korvelo"
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/Korvelo.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvelo'

wine "$installer" /S
wineserver -w
for file in korvelo.exe korvelo-cli.exe Uninstall.exe qt.conf platforms/qwindows.dll \
    sqldrivers/qsqlite.dll styles/qwindowsvistastyle.dll; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
for licence in Qt OpenSSL libcurl SQLite nlohmann_json CLI11 MinGW-runtime; do
    [ -s "$folder/licences/$licence.txt" ] || fail "no licence text: licences/$licence.txt"
done
grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$folder/licences/Qt.txt" || fail "Qt.txt lacks the LGPL"
grep -q 'download.qt.io' "$folder/licences/Qt.txt" || fail "Qt.txt does not say where the source is"
[ -f "$shortcut" ] || fail "no Start menu entry at $shortcut"
# The project file type: ".kvo" names the program id, which opens the file with korvelo.exe.
registry_value() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'; }
[ "$(registry_value 'HKCU\Software\Classes\.kvo')" = Korvelo.Project ] ||
    fail ".kvo is not registered: '$(registry_value 'HKCU\Software\Classes\.kvo')'"
open_command=$(registry_value 'HKCU\Software\Classes\Korvelo.Project\shell\open\command')
case "$open_command" in
*'\korvelo.exe" "%1"') ;;
*) fail "the open command is '$open_command'" ;;
esac
registry_has 'HKCU\Software\Classes\Korvelo.Project\DefaultIcon' || fail "the project type has no icon"
# Another program's type beside it must survive the uninstall.
wine reg add 'HKCU\Software\Classes\.kvx' /ve /d Other.Type /f >/dev/null
registry_has "$uninstall_key" /v UninstallString || fail "no uninstall entry in the registry"
echo "check-windows-installer: installed into $folder ($(du -sh "$folder" | cut -f1))"

# The installed command-line program, alone: it runs, and stores a key the uninstall must keep.
version=$(wine "$folder/korvelo-cli.exe" --version | tr -d '\r')
case "$version" in "korvelo-cli "*) ;; *) fail "installed korvelo-cli does not run: '$version'" ;; esac
printf 'installer-check-key\n' | wine "$folder/korvelo-cli.exe" key set >/dev/null
wine "$folder/korvelo-cli.exe" quota >/dev/null || fail "installed korvelo-cli finds no stored key"
wine reg add 'HKCU\Software\Pelmont\Korvelo\Settings' /v KeepMe /d 1 /f >/dev/null
history_folder="$roaming/Pelmont/Korvelo"
mkdir -p "$history_folder"
touch "$history_folder/keep-me"
wineserver -w

# Silent uninstall; the uninstaller runs a copy of itself, so wait for every process to end.
wine "$folder/Uninstall.exe" /S
wineserver -w
sleep 1
wineserver -w
[ ! -e "$folder" ] || fail "the installed folder is still there: $(ls -A "$folder" | head -5)"
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there"
! registry_has "$uninstall_key" || fail "the uninstall entry is still in the registry"
! registry_has 'HKCU\Software\Classes\.kvo' || fail ".kvo is still registered"
! registry_has 'HKCU\Software\Classes\Korvelo.Project' || fail "the program id is still there"
registry_has 'HKCU\Software\Classes\.kvx' || fail "another program's file type was removed"
registry_has 'HKCU\Software\Pelmont\Korvelo\Settings' /v KeepMe || fail "the settings were removed"
[ -f "$history_folder/keep-me" ] || fail "the history folder was removed"
if [ -n "$built_cli" ]; then
    WINEPATH=$build_path wine "$built_cli" quota >/dev/null || fail "the stored key was removed"
fi
echo "check-windows-installer: installed and uninstalled silently; .kvo registered and removed; settings, key and history kept"
