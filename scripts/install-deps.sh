#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing, benchmarking and packaging need.
# Idempotent: packages already installed are skipped, and apt is not touched when nothing is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools
  libqt6svg6 qt6-image-formats-plugins
  libcurl4-openssl-dev nlohmann-json3-dev qtkeychain-qt6-dev
  fonts-dejavu-core fonts-liberation2 fontconfig
  # tests: offscreen GUI, keyring, TLS test server, screenshots, browser, CSV reader
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools xdotool imagemagick
  openssl libssl-dev ca-certificates python3 chromium
  # benchmarks and fuzzing
  libbenchmark-dev clang libclang-rt-14-dev libfuzzer-14-dev hyperfine curl
  # packaging: .deb dependencies, desktop entry and AppStream checks
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
