#!/bin/bash
# The Windows tests' runner ends when the program ends, though a process the program started
# outlives it with the standard error it inherited, as Wine's server processes and desktop do.
# The run is read through a pipe, as ctest reads a test, and the reader must see the end while
# that process still lives. The runner passes the program's output and exit code on.
#
# usage: wine_runner_test.sh WINE-SH PREFIX
set -u

runner=$1
prefix=$2
tmp=$(mktemp -d)
# A count of pings no other test uses: the process to find and end afterwards.
marker="ping.exe -n 113 127.0.0.1"
lingering() {
    local p
    for p in $(pgrep -f "$marker"); do
        grep -qzxF "WINEPREFIX=$prefix" "/proc/$p/environ" 2>/dev/null && echo "$p"
    done
}
trap 'kill $(lingering) 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0

# cmd starts ping with a console of its own: Wine gives it /dev/null as standard output and the
# runner's standard error, which here is the pipe.
"$runner" "$prefix" cmd.exe /c "start /min ping -n 113 127.0.0.1 & echo started & exit 7" 2>&1 | cat >"$tmp/out"
status=${PIPESTATUS[0]}
if [ -z "$(lingering)" ]; then
    echo "FAIL: the runner's reader saw the end only once the started process had ended"
    failures=$((failures + 1))
fi
if ! grep -qxE "started ?" "$tmp/out"; then
    echo "FAIL: the program's output was not passed on (got: $(head -c 200 "$tmp/out"))"
    failures=$((failures + 1))
fi
if [ "$status" -ne 7 ]; then
    echo "FAIL: the runner exited with $status where the program exited with 7"
    failures=$((failures + 1))
fi

# What the program writes to standard error still arrives, with LF line ends.
"$runner" "$prefix" cmd.exe /c "echo to-stderr 1>&2" 2>"$tmp/err" >/dev/null
if ! grep -qxE "to-stderr ?" "$tmp/err"; then
    echo "FAIL: the program's standard error was not passed on (got: $(od -c "$tmp/err" | head -3))"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "wine runner: all cases passed"
exit "$failures"
