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

# The program's output reaches the runner's own as it is written, CR LF made LF (the build's
# readers, test discovery among them, expect LF), so what a run killed at its time limit wrote
# is there. It goes through a pipe of the runner's, not straight to the runner's output: the
# Wine processes the program starts (the server's services, the desktop) keep the program's
# standard output and error and can outlive it, by seconds and on a busy machine now and then for
# good, and a reader such as ctest would wait for them. The relay ends at a mark the runner writes
# after the program has ended, then hands what still comes to /dev/null.
mark="wine.sh-end-$$-$RANDOM$RANDOM"

# relay: passes its input on up to the mark; exits 3 when nothing came before it.
relay() {
    local status=0
    sed -u -n -e "/$mark\$/{s/$mark\$//;s/\r\$//;/./{p;q};1q3;q}" -e 's/\r$//;p' || status=$?
    # A job in the background reads /dev/null unless told otherwise.
    exec >/dev/null 2>&1 3<&0
    cat <&3 3<&- &
    exit "$status"
}

# run PROGRAM [ARGS...]: runs it under Wine; leaves its exit code in `status` and whether it
# printed anything on its standard output in `printed`.
run() {
    local out err out_relay err_relay said
    exec {out}> >(relay)
    out_relay=$!
    exec {err}> >(relay {out}>&- >&2)
    err_relay=$!
    status=0
    "$wine" "$@" >&"$out" 2>&"$err" {out}>&- {err}>&- || status=$?
    echo "$mark" >&"$out"
    echo "$mark" >&"$err"
    exec {out}>&- {err}>&-
    said=0
    wait "$out_relay" || said=$?
    wait "$err_relay" || true
    printed=true
    [ "$said" -ne 3 ] || printed=false
}

# Now and then Wine fails a start before the program runs: it exits non-zero having printed
# nothing, where every program here prints its first line at once. Once more then.
run "$@"
if [ "$status" -ne 0 ] && ! $printed; then
    echo "wine.sh: the program ended with status $status before printing anything; starting it again" >&2
    run "$@"
fi
exit "$status"
