#!/usr/bin/env bash
# Configures and builds into build/ (or $KORVELO_BUILD_DIR). Extra arguments go to cmake's
# configure step, e.g. -DKORVELO_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KORVELO_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" --parallel "$(nproc)"
