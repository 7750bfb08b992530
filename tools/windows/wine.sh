#!/bin/bash
# Runs a program of the Windows build under Wine, headless: no display, Wine's own messages off,
# a private Wine prefix (made on first use; about 10 s). The build and ctest use it as the
# cross-compiling emulator, so it prints what the program prints and exits with its exit code.
#
# usage: tools/windows/wine.sh PREFIX PROGRAM [ARGS...]
set -eu -o pipefail

prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko installer prompt while the prefix is made; the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64

if [ ! -f "$prefix/.korvix-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/.korvix-ready" ]; then
            "$wine" wineboot --init >/dev/null 2>&1 || true
            # A crash prints its report instead of waiting for a dialog nobody sees.
            "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
            /usr/lib/wine/wineserver -w
            touch "$prefix/.korvix-ready"
        fi
    ) 9>"$prefix.lock"
fi

# Windows programs end their lines with CR LF; the build's readers (test discovery) expect LF.
# The program's standard error goes to a file, printed once the program has ended: the Wine
# processes it starts (the server's services, the desktop, whatever it starts detached) keep that
# standard error and outlive it, by seconds and on a busy machine now and then for good, and a
# reader of a pipe such as ctest would wait for them. Their standard output is /dev/null.
# Now and then Wine fails a start before the program runs: it exits non-zero having printed
# nothing, where every program here prints at least its first line. Once more then.
out=$(mktemp)
err=$(mktemp)
show_err() {
    tr -d '\r' <"$err" >&2 || true
    : >"$err"
}
trap 'show_err; rm -f "$out" "$err"' EXIT
status=0
"$wine" "$@" 2>"$err" | tee "$out" | tr -d '\r' || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ]; then
    show_err
    echo "wine.sh: the program ended with status $status before printing anything; starting it again" >&2
    status=0
    "$wine" "$@" 2>"$err" | tr -d '\r' || status=$?
fi
exit "$status"
