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
# No Mono or Gecko installer prompt while the prefix is made, and no menu entries that Wine's menu
# builder would write into the home folder: the tests need neither, and leave the home as it was.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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

# The program's output is relayed as it is written, CR LF made LF (the build's readers, test
# discovery among them, expect LF), and the runner ends with the program, though Wine's own
# processes that it starts keep its output and may outlive it.
source "$(dirname "${BASH_SOURCE[0]}")/../relay.sh"

# Now and then Wine fails a start before the program runs: it exits non-zero having printed
# nothing, where every program here prints its first line at once. Once more then; a program that
# wrote anything at all, to either output, has run, and its failure stands.
run_relayed "$wine" "$@"
if [ "$status" -ne 0 ] && ! $printed; then
    echo "wine.sh: the program ended with status $status having printed nothing; starting it again" >&2
    run_relayed "$wine" "$@"
fi
exit "$status"
