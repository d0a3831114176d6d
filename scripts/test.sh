#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test inside a private test session.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh "$@"
build_dir="${KORVELO_BUILD_DIR:-build}"
./scripts/test-session.sh ctest --test-dir "$build_dir" --output-on-failure --timeout 600
