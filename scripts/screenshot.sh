#!/usr/bin/env bash
# Starts the real program under Xvfb inside a private test session and saves a screenshot.
#   scripts/screenshot.sh [output.png] [project.kvo]
# With a project file, it is opened through File > Open... first, as a user would.
# Builds first when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
output="$(realpath -m "${1:-docs/screenshot.png}")"
project="${2:-}"
[ -z "$project" ] || project="$(realpath "$project")"
build_dir="${KORVELO_BUILD_DIR:-build}"
[ -x "$build_dir/src/korvelo" ] || ./scripts/build.sh
mkdir -p "$(dirname "$output")"

export KORVELO_SCREENSHOT_OUT="$output" KORVELO_SCREENSHOT_PROJECT="$project" \
       KORVELO_BINARY="$PWD/$build_dir/src/korvelo"
./scripts/test-session.sh xvfb-run -a -s "-screen 0 1100x700x24" bash -c '
    "$KORVELO_BINARY" &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --name "^Korvelo$" | head -n 1)
    xdotool windowmove --sync "$window" 50 30
    if [ -n "$KORVELO_SCREENSHOT_PROJECT" ]; then
        xdotool windowfocus --sync "$window"
        # File menu, then its "&Open..." item by mnemonic.
        xdotool mousemove 70 40 click 1
        sleep 0.5
        xdotool key o
        dialog=$(xdotool search --sync --onlyvisible --name "Korvelo - Open" | head -n 1)
        xdotool windowfocus --sync "$dialog"
        sleep 0.5
        xdotool type --delay 5 "$KORVELO_SCREENSHOT_PROJECT"
        xdotool key Return
        sleep 1
        xdotool mousemove 700 500
    fi
    sleep 1
    import -window root "$KORVELO_SCREENSHOT_OUT"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
'
echo "screenshot: $output"
