#!/usr/bin/env bash
# Installs what building and the tests need (when missing), builds everything and runs every
# test inside a private test session.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test
./scripts/build.sh -DKORVELO_BUILD_TESTS=ON "$@"
build_dir="${KORVELO_BUILD_DIR:-build}"
./scripts/test-session.sh ctest --test-dir "$build_dir" --output-on-failure --timeout 600
