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

echo "package-test: korvelo installs and korvelo-cli runs"
