#!/usr/bin/env bash
# Installs what building and running need (when missing), builds and starts Korvelo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh build
build_dir="${KORVELO_BUILD_DIR:-build}"
# The tests need the test group's packages: a new build folder leaves them out (test.sh turns
# them on again).
configure=()
[ -f "$build_dir/CMakeCache.txt" ] || configure=(-DKORVELO_BUILD_TESTS=OFF)
./scripts/build.sh "${configure[@]}"
exec ./"$build_dir"/src/korvelo "$@"
