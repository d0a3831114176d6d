#!/usr/bin/env bash
# Runs a command inside a private test session: a temporary HOME and XDG folders, a private
# D-Bus session bus and an unlocked gnome-keyring secret service. Nothing touches the real
# user's settings or keyring.
#   scripts/test-session.sh <command> [args...]
set -euo pipefail

if [ "${KORVELO_IN_TEST_SESSION:-}" != "1" ]; then
    session_root=$(mktemp -d /tmp/korvelo-session.XXXXXX)
    mkdir -p "$session_root/home" "$session_root/data" "$session_root/config" "$session_root/runtime"
    chmod 700 "$session_root/runtime"
    trap 'rm -rf "$session_root"' EXIT
    export HOME="$session_root/home"
    export XDG_DATA_HOME="$session_root/data"
    export XDG_CONFIG_HOME="$session_root/config"
    export XDG_RUNTIME_DIR="$session_root/runtime"
    export KORVELO_IN_TEST_SESSION=1
    status=0
    dbus-run-session -- "$0" "$@" || status=$?
    exit $status
fi

# Inside the private bus: start the keyring's secret service, unlocked with a throwaway password.
if ! command -v gnome-keyring-daemon >/dev/null; then
    echo "test-session: gnome-keyring-daemon is not installed; the tests need the keyring" \
        "(scripts/install-deps.sh test installs it)" >&2
    exit 1
fi
printf 'korvelo-test\n' | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
keyring_pid=$!
cleanup() { kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true; }
trap cleanup EXIT

# Wait up to 10 seconds for the service's bus name; stop at once when the daemon ends.
keyring_ready=0
for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
        | grep -q 'boolean true'; then
        keyring_ready=1
        break
    fi
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.1
done
if [ "$keyring_ready" != 1 ]; then
    echo "test-session: the keyring did not start, so the tests cannot run. Its output:" >&2
    sed 's/^/    /' "$XDG_RUNTIME_DIR/keyring.log" >&2 || true
    exit 1
fi

"$@"
