#!/usr/bin/env bash
# Starts the window N times (default 9) under Xvfb in a private session and prints each run's
# first-paint time and memory, then the median first paint.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KORVELO_BUILD_DIR:-build-bench}"
runs="${1:-9}"
[ -x "$build_dir/bench/bench_Startup" ] || {
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVELO_BUILD_BENCHMARKS=ON
    cmake --build "$build_dir" --target bench_Startup
}
export KORVELO_BENCH="$PWD/$build_dir/bench/bench_Startup" RUNS="$runs"
./scripts/test-session.sh xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    for i in $(seq 1 "$RUNS"); do "$KORVELO_BENCH"; done' | tee /tmp/korvelo-startup.txt
grep "first paint" /tmp/korvelo-startup.txt | awk "{print \$3}" | sort -n |
    awk "{a[NR]=\$1} END {print \"median first paint: \" a[int((NR+1)/2)] \" ms\"}"
