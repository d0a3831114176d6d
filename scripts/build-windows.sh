#!/usr/bin/env bash
# Cross-builds Korvelo for 64-bit Windows with MinGW-w64 against the prepared Windows SDK, and
# makes what a Windows user gets: a folder that runs on a clean machine, the same as a zip, and
# an installer.
#   scripts/build-windows.sh            build, folder, zip, installer
#   scripts/build-windows.sh --test     the same, then every test under Wine and the installer's
#                                       silent install and uninstall under Wine
#   scripts/build-windows.sh --screenshot [out.png] [project.kvo] [key|settings|summary]
#                                       the real window under Wine on an X server (xvfb-run;
#                                       KORVELO_SCREENSHOT_SCREEN sets its size, e.g. 1366x768x24)
# The SDK comes from the folder KORVELO_WINDOWS_SDK names, else ../shared/windows-sdk beside the
# repository; it is unpacked into the build area, never into the repository. Everything goes to
# build-windows/ (or $KORVELO_WINDOWS_BUILD_DIR). KORVELO_JOBS sets the parallel jobs (default 2).
# KORVELO_TESTS (with --test): a ctest regular expression; only those tests run.
# KORVELO_WINDOWS_TARGETS: build only the programs and these targets (the tests KORVELO_TESTS
# names), for a quicker check of a few tests.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

mode=build
case "${1:-}" in
--test) mode=test ;;
--screenshot) mode=screenshot ;;
"") ;;
*)
    echo "build-windows: unknown option '$1' (use --test or --screenshot)" >&2
    exit 2
    ;;
esac

./scripts/install-deps.sh windows

# Wine under an X server of its own (Xvfb) for the tests and the screenshot: the screenshot needs
# real windows, and Wine gives a program a console only where it has a display.
if [ "$mode" != build ] && [ "${KORVELO_WINE_X_SERVER:-}" != 1 ]; then
    export KORVELO_WINE_X_SERVER=1
    exec xvfb-run -a -s "-screen 0 ${KORVELO_SCREENSHOT_SCREEN:-1100x700x24}" "$0" "$@"
fi

version=$(sed -n 's/^project(Korvelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
root=$(realpath -m "${KORVELO_WINDOWS_BUILD_DIR:-build-windows}")
jobs="${KORVELO_JOBS:-2}"
sdk_source=$(realpath -m "${KORVELO_WINDOWS_SDK:-$repo/../shared/windows-sdk}")
tarball="$sdk_source/korvelo-windows-sdk.tar.xz"
mkdir -p "$root"
started=$SECONDS
step() { printf 'build-windows: [%4ds] %s\n' "$((SECONDS - started))" "$*"; }

# ---- The SDK: unpacked again only when the tarball changed ----
if [ ! -f "$tarball" ]; then
    echo "build-windows: no SDK at $tarball (set KORVELO_WINDOWS_SDK to its folder)" >&2
    exit 1
fi
sdk="$root/sdk/korvelo-windows-sdk"
stamp="$(stat -c '%s %Y' "$tarball") $tarball"
if [ "$(cat "$root/sdk/.stamp" 2>/dev/null)" != "$stamp" ]; then
    step "unpacking the SDK"
    rm -rf "$root/sdk"
    mkdir -p "$root/sdk"
    tar -C "$root/sdk" -xJf "$tarball"
    echo "$stamp" >"$root/sdk/.stamp"
fi

gcc_dlls=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_dlls=/usr/x86_64-w64-mingw32/lib
# Where the programs' DLLs are found: the SDK's, then MinGW's runtime.
dll_dirs=("$sdk/qt6/bin" "$sdk/curl/bin" "$gcc_dlls" "$mingw_dlls")

# ---- Build ----
build="$root/cmake"
step "configuring"
cmake -G Ninja -S "$repo" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$sdk/qt6/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DKORVELO_BUILD_TESTS=ON \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/scripts/wine-run.sh" >"$root/configure.log" ||
    { cat "$root/configure.log"; exit 1; }
step "building with $jobs jobs"
# KORVELO_WINDOWS_TARGETS: only the programs and these targets (say, the tests KORVELO_TESTS runs).
if [ -n "${KORVELO_WINDOWS_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" --parallel "$jobs" --target korvelo korvelo-cli $KORVELO_WINDOWS_TARGETS
else
    cmake --build "$build" --parallel "$jobs"
fi
step "built"

# ---- The folder: the programs and exactly the DLLs and plugins they need ----
name="Korvelo-$version-windows-x64"
deploy="$root/$name"
rm -rf "$deploy"
mkdir -p "$deploy/platforms" "$deploy/sqldrivers" "$deploy/styles" "$deploy/imageformats"
cp "$build/src/korvelo.exe" "$build/src/cli/korvelo-cli.exe" "$deploy/"
cp "$sdk/qt6/plugins/platforms/qwindows.dll" "$deploy/platforms/"
cp "$sdk/qt6/plugins/sqldrivers/qsqlite.dll" "$deploy/sqldrivers/"
cp "$sdk/qt6/plugins/styles/qwindowsvistastyle.dll" "$deploy/styles/"
cp "$sdk/qt6/plugins/imageformats/qico.dll" "$deploy/imageformats/"
# Plugins beside the programs, and no look-up under the SDK's build-time prefix.
printf '[Paths]\nPrefix = .\nPlugins = .\n' >"$deploy/qt.conf"

# The DLLs each file imports, followed until nothing new comes: those not in the SDK or MinGW
# folders are Windows' own.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
queue=("$deploy"/*.exe "$deploy"/*/*.dll)
declare -A seen=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        for dir in "${dll_dirs[@]}"; do
            if [ -f "$dir/$dll" ]; then
                cp "$dir/$dll" "$deploy/"
                queue+=("$deploy/$dll")
                break
            fi
        done
    done < <(imports "$file")
done
x86_64-w64-mingw32-strip --strip-unneeded "$deploy"/*.exe "$deploy"/*.dll "$deploy"/*/*.dll
cp "$repo/packaging/windows/README.txt" "$deploy/README.txt"
# The licence texts of everything the folder ships (and so the zip and the installer).
"$repo/scripts/windows-licences.sh" "$deploy" >/dev/null
step "folder: $deploy ($(du -sh "$deploy" | cut -f1))"

# ---- The zip and the installer ----
rm -f "$root/$name.zip"
(cd "$root" && TZ=UTC zip -q -r -X "$name.zip" "$name")
step "zip: $root/$name.zip ($(du -h "$root/$name.zip" | cut -f1))"
# The uninstaller removes exactly the files it installed, and then their folders when empty.
(
    cd "$deploy"
    find . -type f | sort | sed 's#^\./##; s#/#\\#g; s#.*#    Delete "$INSTDIR\\&"#'
    find . -mindepth 1 -type d | sort -r | sed 's#^\./##; s#/#\\#g; s#.*#    RMDir "$INSTDIR\\&"#'
) >"$root/installed-files.nsh"
installer="$root/Korvelo-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE_DIR="$deploy" -DOUT_FILE="$installer" \
    -DICON_FILE="$repo/src/gui/resources/icons/korvelo.ico" -DFILE_LIST="$root/installed-files.nsh" "$repo/packaging/windows/korvelo.nsi"
step "installer: $installer ($(du -h "$installer" | cut -f1))"

[ "$mode" = build ] && exit 0

# ---- Under Wine: a fresh prefix for this run, removed afterwards ----
export WINEPREFIX="$root/wine-$$"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d" # no desktop entries on the build machine
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    # The copy for tests with a prefix of their own, and any such prefix a killed run left.
    for prefix in "$WINEPREFIX"-*; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    done
    rm -rf "$WINEPREFIX" "$WINEPREFIX"-*
}
trap cleanup EXIT
trap 'exit 130' INT TERM
step "making a Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
to_windows() { winepath -w "$1" 2>/dev/null; }
set_user_variable() { wine reg add 'HKCU\Environment' /v "$1" /d "$2" /f >/dev/null; }
windows_path=""
for dir in "${dll_dirs[@]}"; do windows_path+="$(to_windows "$dir");"; done
# Tests start their programs from the build tree: the DLLs come from the SDK through WINEPATH.
export WINEPATH="$windows_path"
# Wine passes no QT_* variable from here: these go into the prefix's user environment.
set_user_variable QT_PLUGIN_PATH "$(to_windows "$sdk/qt6/plugins")"
set_user_variable QT_QPA_FONTDIR "$(to_windows /usr/share/fonts/truetype/dejavu)"
if [ "$mode" = test ]; then
    set_user_variable QT_QPA_PLATFORM offscreen
fi
wineserver -w

if [ "$mode" = screenshot ]; then
    out=$(realpath -m "${2:-docs/screenshot-windows.png}")
    project=$(realpath -m "${3:-docs/sample.kvo}")
    "$repo/scripts/screenshot-windows.sh" "$deploy" "$out" "$project" "${4:-}"
    exit 0
fi

step "running the tests under Wine"
# The fresh prefix is the tests' private session: its registry, Credential Manager and profile
# are thrown away afterwards.
export KORVELO_IN_TEST_SESSION=1
# Tests that keep settings, history or a key of their own get a copy of it as it is now
# (scripts/wine-run.sh, KORVELO_WINE_OWN_PREFIX).
export KORVELO_WINE_PREFIX_TEMPLATE="$WINEPREFIX-template"
cp -a "$WINEPREFIX" "$KORVELO_WINE_PREFIX_TEMPLATE"
test_status=0
# A test that fails is run once more: under Wine a process now and then does not start or end
# (seen about once in six runs of one command-line test). A test that fails twice fails the run.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" --repeat until-pass:2 \
    ${KORVELO_TESTS:+-R "$KORVELO_TESTS"} || test_status=$?
step "tests done"

step "installing and uninstalling silently under Wine"
"$repo/scripts/check-windows-installer.sh" "$installer" "$build/src/cli/korvelo-cli.exe" || test_status=1
step "done"
exit $test_status
