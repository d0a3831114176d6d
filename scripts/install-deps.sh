#!/usr/bin/env bash
# Installs the Debian 12 packages that Korvelo needs, in groups; each group includes the ones
# before it:
#   build  what building and running the program need
#   test   what the tests add: offscreen display, session bus and keyring, TLS test server,
#          screenshots, browser, CSV reader
#   all    what benchmarks, fuzzing and packaging add (the default)
#   windows  build and test, plus what the Windows cross build adds: MinGW-w64 compilers, Wine,
#          NSIS, zip and a CJK font (scripts/build-windows.sh)
#   scripts/install-deps.sh [build|test|all|windows]
# Idempotent: packages already installed are skipped, and apt is not touched when nothing is missing.
set -euo pipefail

group="${1:-all}"

build_packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools
  libqt6svg6 qt6-image-formats-plugins
  libcurl4-openssl-dev nlohmann-json3-dev qtkeychain-qt6-dev libcli11-dev
  # header-only: the ideas' hash maps, also for the Windows build
  libboost1.81-dev
  libqt6sql6-sqlite
  fonts-dejavu-core fonts-liberation2 fontconfig ca-certificates
)
test_packages=(
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools xdotool imagemagick
  openssl libssl-dev python3 chromium
  # systemd-analyze and systemd-escape read the units of schedules
  systemd
  # the desktop entry and the project file type (scripts/check-desktop-entry.sh)
  desktop-file-utils shared-mime-info
)
more_packages=(
  # benchmarks and fuzzing
  libbenchmark-dev clang libclang-rt-14-dev libfuzzer-14-dev hyperfine curl
  # packaging: .deb dependencies, desktop entry and AppStream checks
  dpkg-dev file desktop-file-utils appstream
)
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip xz-utils ccache fonts-wqy-microhei
  # the licence texts the Windows folder carries (scripts/windows-licences.sh)
  libssl3 libcurl4 libsqlite3-0 libcli11-dev nlohmann-json3-dev gcc-mingw-w64-base mingw-w64-common
  # rebuilding the SDK (scripts/build-windows-sdk.sh)
  mingw-w64-tools dpkg-dev
)

case "$group" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  all) packages=("${build_packages[@]}" "${test_packages[@]}" "${more_packages[@]}") ;;
  windows) packages=("${build_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  *)
    echo "install-deps: unknown group '$group' (use build, test, all or windows)" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything of group '$group' is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
