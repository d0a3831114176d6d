#!/usr/bin/env bash
# Starts the real program under Xvfb inside a private test session and saves a screenshot.
#   scripts/screenshot.sh [output.png] [project.kvo] [summary|ideas|key|settings]
# With a project file, it is opened through File > Open... first, as a user would. With
# "summary", View > Keyword Summary is opened next and shown on top (dates read as en_US); with
# "ideas", its Ideas tab is shown too; with "key", the API key editor is opened (Alt+K); with
# "settings", File > Settings (Alt+F, T). KORVELO_SCREENSHOT_SCREEN sets the screen (for example
# 1366x768x24; the summary then keeps the size it opens at), QT_SCALE_FACTOR the scale.
# Builds first when the program is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
output="$(realpath -m "${1:-docs/screenshot.png}")"
project="${2:-}"
[ -z "$project" ] || project="$(realpath "$project")"
summary="${3:-}"
screen="1100x700x24"
if [ "$summary" = summary ] || [ "$summary" = ideas ]; then
    screen="1280x900x24"
    export LANG=en_US.UTF-8
fi
export KORVELO_SCREENSHOT_FIXED_SCREEN=""
if [ -n "${KORVELO_SCREENSHOT_SCREEN:-}" ]; then
    screen=$KORVELO_SCREENSHOT_SCREEN
    KORVELO_SCREENSHOT_FIXED_SCREEN=1
fi
build_dir="${KORVELO_BUILD_DIR:-build}"
[ -x "$build_dir/src/korvelo" ] || ./scripts/build.sh
mkdir -p "$(dirname "$output")"

export KORVELO_SCREENSHOT_OUT="$output" KORVELO_SCREENSHOT_PROJECT="$project" \
       KORVELO_SCREENSHOT_SUMMARY="$summary" KORVELO_BINARY="$PWD/$build_dir/src/korvelo"
./scripts/test-session.sh xvfb-run -a -s "-screen 0 $screen" bash -c '
    "$KORVELO_BINARY" &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --name "^Korvelo$" | head -n 1)
    [ -n "$KORVELO_SCREENSHOT_FIXED_SCREEN" ] || xdotool windowmove --sync "$window" 50 30
    sleep 0.5
    if [ -n "$KORVELO_SCREENSHOT_PROJECT" ]; then
        xdotool windowfocus --sync "$window"
        # File menu, then its "&Open..." item by mnemonic.
        xdotool key alt+f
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
    if [ "$KORVELO_SCREENSHOT_SUMMARY" = summary ] || [ "$KORVELO_SCREENSHOT_SUMMARY" = ideas ]; then
        xdotool windowfocus --sync "$window"
        # View menu, then its "Keyword &Summary" item by mnemonic.
        xdotool key alt+v
        sleep 0.5
        xdotool key s
        summary=$(xdotool search --sync --onlyvisible --name "^Keyword Summary$" | head -n 1)
        if [ -z "$KORVELO_SCREENSHOT_FIXED_SCREEN" ]; then
            xdotool windowmove --sync "$summary" 0 0
            xdotool windowsize --sync "$summary" 1270 890
        fi
        sleep 1
        if [ "$KORVELO_SCREENSHOT_SUMMARY" = ideas ]; then
            # The second tab, right of "Summary".
            xdotool mousemove 100 20 click 1
            sleep 1
        fi
        xdotool mousemove 1270 890
    fi
    if [ "$KORVELO_SCREENSHOT_SUMMARY" = key ]; then
        xdotool windowfocus --sync "$window"
        xdotool key alt+k
        sleep 0.5
        xdotool type --delay 5 "not-a-real-key"
    fi
    if [ "$KORVELO_SCREENSHOT_SUMMARY" = settings ]; then
        xdotool windowfocus --sync "$window"
        xdotool key alt+f
        sleep 0.5
        xdotool key t
        xdotool search --sync --onlyvisible --name "^Korvelo - Settings$" >/dev/null
    fi
    sleep 1
    import -window root "$KORVELO_SCREENSHOT_OUT"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
'
echo "screenshot: $output"
