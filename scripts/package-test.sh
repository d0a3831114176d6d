#!/usr/bin/env bash
# Installs what packaging needs (when missing), builds the Debian package from an existing build
# tree, installs it with apt (which brings in its dependencies), checks what it installed and
# starts korvelo-cli from it. Removes the package again at the end.
#   scripts/package-test.sh            (build tree: build/ or $KORVELO_BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh all
build_dir="${KORVELO_BUILD_DIR:-build}"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

cmake --build "$build_dir"
rm -f "$build_dir"/korvelo_*.deb
(cd "$build_dir" && cpack -G DEB)
deb=$(realpath "$build_dir"/korvelo_*.deb)
echo "package-test: built $deb"

# The package's own metadata: name, dependencies found by dpkg-shlibdeps.
dpkg-deb --field "$deb" Package Version Depends
contents=$(dpkg-deb --contents "$deb")
grep -q './usr/bin/korvelo-cli$' <<<"$contents"
# The keyring's library in the dependencies.
dpkg-deb --field "$deb" Depends | grep -q libqt6keychain || {
    echo "package-test: the package does not depend on QtKeychain" >&2
    exit 1
}
if grep -q 'korvelo-cli-testable' <<<"$contents"; then
    echo "package-test: the test build of korvelo-cli must not be packaged" >&2
    exit 1
fi

cleanup() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq korvelo >/dev/null || true; }
trap cleanup EXIT
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"

# Desktop integration where desktops look for it, and valid.
for f in /usr/share/applications/korvelo.desktop \
         /usr/share/metainfo/com.pelmont.Korvelo.metainfo.xml \
         /usr/share/icons/hicolor/48x48/apps/korvelo.png \
         /usr/share/icons/hicolor/256x256/apps/korvelo.png \
         /usr/share/icons/hicolor/scalable/apps/korvelo.svg; do
    test -f "$f" || { echo "package-test: $f is missing" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/korvelo.desktop
# Projects open from the file manager: the type is installed and known, the entry opens it.
test -f /usr/share/mime/packages/korvelo.xml || { echo "package-test: no project file type" >&2; exit 1; }
if command -v update-mime-database >/dev/null; then
    grep -q '^50:application/x-korvelo-project:\*\.kvo$' /usr/share/mime/globs2 ||
        { echo "package-test: *.kvo is not application/x-korvelo-project" >&2; exit 1; }
fi
grep -qx 'MimeType=application/x-korvelo-project;' /usr/share/applications/korvelo.desktop
test -f /usr/share/icons/hicolor/48x48/mimetypes/application-x-korvelo-project.png
test -s /usr/share/doc/korvelo/copyright
appstreamcli validate --no-net /usr/share/metainfo/com.pelmont.Korvelo.metainfo.xml

# The installed program runs, links no GUI library, and has no test hooks.
help=$(/usr/bin/korvelo-cli --help)
grep -q '^Usage: korvelo-cli COMMAND' <<<"$help"
/usr/bin/korvelo-cli search --help >/dev/null
libraries=$(ldd /usr/bin/korvelo-cli)
if grep -Eq 'libQt6(Gui|Widgets)' <<<"$libraries"; then
    echo "package-test: korvelo-cli links Qt Gui or Widgets" >&2
    exit 1
fi
if grep -q KORVELO_TEST_API_BASE /usr/bin/korvelo-cli; then
    echo "package-test: the installed korvelo-cli reads the test base address" >&2
    exit 1
fi
status=0
/usr/bin/korvelo-cli search --keywords /dev/null --output out.txt 2>/dev/null || status=$?
test "$status" -eq 2

# The key store of the installed program, each check in a private session with its own keyring:
# the key goes in, is read back and removed. Without a keyring service the keyring cannot be
# reached: the usual messages.
fail() { echo "package-test: $*" >&2; exit 1; }
# Runs "$@" (korvelo-cli with its arguments); fails unless it ends with status $1 and its standard
# error has the line $2.
expect() {
    local want_status=$1 want_line=$2 status=0 errors
    shift 2
    errors=$("$@" 2>&1 >/dev/null) || status=$?
    [ "$status" = "$want_status" ] && grep -qxF "$want_line" <<<"$errors" ||
        fail "$*: status $status, \"$errors\" (expected $want_status, \"$want_line\")"
}
no_key_line="No API key. Set the environment variable KORVELO_API_KEY, or store a key with"
key_store_works() {
    printf 'package-key\n' | /usr/bin/korvelo-cli key set || fail "key set failed"
    /usr/bin/korvelo-cli quota >/dev/null || fail "the stored key was not read"
    /usr/bin/korvelo-cli key clear || fail "key clear failed"
    expect 2 "$no_key_line" /usr/bin/korvelo-cli quota
}
# The keyring cannot be reached: "$@" runs korvelo-cli.
key_store_unreachable() {
    expect 1 "korvelo-cli: Failed to set data for 'APIkey'" "$@" key set <<<"never-stored"
    expect 1 "korvelo-cli: Failed to remove data for 'APIkey'" "$@" key clear
    expect 2 "$no_key_line" "$@" quota
}
in_session() {
    ./scripts/test-session.sh bash -c \
        "set -euo pipefail; no_key_line='$no_key_line'; $(declare -f fail expect "$1"); $*"
}
in_session key_store_works
in_session key_store_unreachable env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY \
    /usr/bin/korvelo-cli

echo "package-test: korvelo installs and korvelo-cli runs"
