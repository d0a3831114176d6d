#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: CTest's emulator for the Windows build
# (CMAKE_CROSSCOMPILING_EMULATOR), also usable by hand.
#   scripts/wine-run.sh PROGRAM.exe [args...]
# Needs WINEPREFIX: a prefix made by scripts/build-windows.sh for this run, with the QT_*
# settings in its HKCU\Environment (Wine passes no QT_* variable from here to the program).
# A Qt Test program writes its report to a file (its output does not reach a pipe under Wine),
# which is printed here afterwards. The program's exit status is passed through.
set -uo pipefail

if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-run: WINEPREFIX must name a prefix made by scripts/build-windows.sh" >&2
    exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
program=$1
shift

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
