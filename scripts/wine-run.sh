#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: CTest's emulator for the Windows build
# (CMAKE_CROSSCOMPILING_EMULATOR), also usable by hand.
#   scripts/wine-run.sh PROGRAM.exe [args...]
# Needs WINEPREFIX: a prefix made by scripts/build-windows.sh for this run, with the QT_*
# settings in its HKCU\Environment (Wine passes no QT_* variable from here to the program).
# A Qt Test program writes its report to a file (its output does not reach a pipe under Wine),
# which is printed here afterwards. The program's exit status is passed through.
# With KORVELO_WINE_OWN_PREFIX=1 the program runs in a prefix of its own, a copy of the one
# KORVELO_WINE_PREFIX_TEMPLATE names, removed afterwards: its registry, Credential Manager and
# profile folders are the program's alone, as a private session gives them on Linux.
set -uo pipefail

if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-run: WINEPREFIX must name a prefix made by scripts/build-windows.sh" >&2
    exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
program=$1
shift

# Copies the prefix folder $1 into $2: Wine's own DLL folders are only read and take over 600 MB,
# so they are linked; the registry and the profile folders are copied.
copy_prefix() {
    local entry relative
    for entry in "$1"/* "$1"/.[!.]*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        relative=${entry#"$template"/}
        case "$relative" in
        drive_c | drive_c/windows)
            mkdir "$2/${entry##*/}"
            copy_prefix "$entry" "$2/${entry##*/}"
            ;;
        drive_c/windows/system32 | drive_c/windows/syswow64 | drive_c/windows/winsxs)
            cp -al "$entry" "$2/"
            ;;
        *) cp -a "$entry" "$2/" ;;
        esac
    done
}

if [ "${KORVELO_WINE_OWN_PREFIX:-}" = 1 ]; then
    template=${KORVELO_WINE_PREFIX_TEMPLATE:-}
    if [ ! -f "$template/system.reg" ]; then
        echo "wine-run: KORVELO_WINE_OWN_PREFIX needs KORVELO_WINE_PREFIX_TEMPLATE, a prefix" \
            "to copy (scripts/build-windows.sh --test makes one)" >&2
        exit 2
    fi
    own=$(mktemp -d "$template.XXXXXX")
    copy_prefix "$template" "$own"
    export WINEPREFIX=$own
    trap 'wineserver -k >/dev/null 2>&1; rm -rf "$own"' EXIT
fi

report=""
case "$(basename "$program")" in
tst_*)
    # Unless the caller picked an output of its own.
    given=0
    for argument in "$@"; do
        case "$argument" in -o | -o*) given=1 ;; esac
    done
    if [ "$given" = 0 ]; then
        report=$(mktemp "${TMPDIR:-/tmp}/korvelo-qtest.XXXXXX")
        set -- "$@" -o "$(winepath -w "$report" 2>/dev/null),txt"
    fi
    ;;
esac

if [ -n "${TZ:-}" ]; then
    # Wine sets the Windows time zone from TZ (a zone name such as Asia/Tokyo), but the C runtime
    # would also read TZ itself, in its own format, and get it wrong: the program starts without
    # it, from a batch file (cmd takes no quoted arguments from here).
    batch=$(mktemp "${TMPDIR:-/tmp}/korvelo-run.XXXXXX")
    mv "$batch" "$batch.cmd"
    batch="$batch.cmd"
    {
        printf '@set TZ=\r\n'
        printf '@"%s"' "$(winepath -w "$program" 2>/dev/null)"
        for argument in "$@"; do printf ' "%s"' "$argument"; done
        printf '\r\n@exit /b %%ERRORLEVEL%%\r\n'
    } >"$batch"
    wine cmd /c "$(winepath -w "$batch" 2>/dev/null)"
    status=$?
    rm -f "$batch"
else
    wine "$program" "$@"
    status=$?
fi
if [ -n "$report" ]; then
    # The report is the program's own text (UTF-8); Windows line ends dropped.
    tr -d '\r' <"$report"
    rm -f "$report"
fi
exit $status
