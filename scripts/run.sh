#!/usr/bin/env bash
# Installs what is missing, builds and starts Korvelo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
exec ./"${KORVELO_BUILD_DIR:-build}"/src/korvelo "$@"
