#!/usr/bin/env bash
# The real Windows program under Wine on an X server, on Qt's windows platform: opens a project
# through File > Open... as a user would and saves a screenshot of the whole screen. Called by
# scripts/build-windows.sh --screenshot [out.png] [project.kvo], inside its Wine prefix and under
# its Xvfb (1100x700).
#   scripts/screenshot-windows.sh DEPLOY_FOLDER OUT.png PROJECT.kvo [key|settings|summary]
# With "key" the API key editor is opened, with "settings" File > Settings, with "summary" View >
# Keyword Summary, after the project.
set -euo pipefail
export KORVELO_DEPLOY=$1 KORVELO_SCREENSHOT_OUT=$2 KORVELO_SCREENSHOT_PROJECT=$3 \
    KORVELO_SCREENSHOT_MODE=${4:-}
if [ -z "${WINEPREFIX:-}" ]; then
    echo "screenshot-windows: WINEPREFIX must name a throwaway prefix" >&2
    exit 2
fi
mkdir -p "$(dirname "$KORVELO_SCREENSHOT_OUT")"
KORVELO_SCREENSHOT_PROJECT=$(winepath -w "$KORVELO_SCREENSHOT_PROJECT" 2>/dev/null)
export KORVELO_SCREENSHOT_PROJECT
# The program alone, from its folder: no DLL folders of the build.
unset WINEPATH
if [ -z "${DISPLAY:-}" ]; then
    echo "screenshot-windows: needs an X server (DISPLAY)" >&2
    exit 2
fi
bash -c '
    wine "$KORVELO_DEPLOY/korvelo.exe" &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --name "^Korvelo$" | head -n 1)
    xdotool windowmove --sync "$window" 50 30
    sleep 1
    xdotool windowfocus --sync "$window"
    # File menu (a click at its place), then its "&Open..." item by mnemonic.
    xdotool mousemove 72 39 click 1
    sleep 1
    xdotool key o
    dialog=$(xdotool search --sync --onlyvisible --name "Open" | head -n 1)
    xdotool windowfocus --sync "$dialog"
    sleep 1
    xdotool type --delay 5 "$KORVELO_SCREENSHOT_PROJECT"
    xdotool key Return
    sleep 2
    xdotool mousemove 1000 650
    case "$KORVELO_SCREENSHOT_MODE" in
    key)
        xdotool windowfocus --sync "$window"
        xdotool key alt+k
        sleep 1
        xdotool type --delay 5 "not-a-real-key"
        ;;
    settings)
        xdotool windowfocus --sync "$window"
        xdotool key alt+f
        sleep 1
        xdotool key t
        xdotool search --sync --onlyvisible --name "Korvelo - Settings" >/dev/null
        ;;
    summary)
        xdotool windowfocus --sync "$window"
        xdotool key alt+v
        sleep 1
        xdotool key s
        xdotool search --sync --onlyvisible --name "Keyword Summary" >/dev/null
        ;;
    esac
    sleep 2
    import -window root "$KORVELO_SCREENSHOT_OUT"
    kill "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
'
echo "screenshot: $KORVELO_SCREENSHOT_OUT"
