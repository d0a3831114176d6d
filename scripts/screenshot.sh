#!/usr/bin/env bash
# Starts the real program under Xvfb inside a private test session and saves a screenshot.
#   scripts/screenshot.sh [output.png] [keywords...]
# Builds first when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
output="$(realpath -m "${1:-docs/screenshot.png}")"
shift || true
build_dir="${KORVELO_BUILD_DIR:-build}"
[ -x "$build_dir/src/korvelo" ] || ./scripts/build.sh
mkdir -p "$(dirname "$output")"

keywords="$*"
export KORVELO_SCREENSHOT_OUT="$output" KORVELO_SCREENSHOT_KEYWORDS="$keywords" \
       KORVELO_BINARY="$PWD/$build_dir/src/korvelo"
./scripts/test-session.sh xvfb-run -a -s "-screen 0 1100x720x24" bash -c '
    "$KORVELO_BINARY" &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --name "^Korvelo$" | head -n 1)
    xdotool windowmove "$window" 40 40
    if [ -n "$KORVELO_SCREENSHOT_KEYWORDS" ]; then
        xdotool windowactivate --sync "$window" 2>/dev/null || true
        sleep 0.5
        xdotool type --delay 20 "$KORVELO_SCREENSHOT_KEYWORDS"
    fi
    sleep 1.5
    import -window root "$KORVELO_SCREENSHOT_OUT"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
'
echo "screenshot: $output"
