#!/bin/bash
# The Windows tests' runner ends when the program ends, though a process the program started
# outlives it with the standard error it inherited, as Wine's server processes and desktop do.
# The run is read through a pipe, as ctest reads a test, and the reader must see the end while
# that process still lives. The runner passes the program's output and exit code on. A program
# that hangs until ctest's time limit kills the run shows in ctest's report what it wrote, and
# the runner leaves nothing in the temporary folder.
#
# usage: wine_runner_test.sh WINE-SH PREFIX CTEST
set -u

runner=$1
prefix=$2
ctest=$3
tmp=$(mktemp -d)
# A count of pings no other test uses: the process to find and end afterwards.
marker="ping.exe -n 113 127.0.0.1"
lingering() {
    local p
    for p in $(pgrep -f "$marker"); do
        grep -qzxF "WINEPREFIX=$prefix" "/proc/$p/environ" 2>/dev/null && echo "$p"
    done
}
trap 'kill $(lingering) 2>/dev/null; TMPDIR=$tmp/hang-tmp WINEPREFIX=$tmp/hang-prefix /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$tmp"' EXIT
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

# Every byte passes, in any locale: a run that ends with its code page's bytes and no line end
# (what cmd's "type" prints of this file) has printed, and its failure stands. A program that
# wrote only to standard error has run too, and is not started again; one that printed nothing at
# all is, and the runner says so. The runs are counted in a file of the program's own.
mkdir -p "$tmp/runs"
printf 'started\r\n\x82\x8a' >"$tmp/runs/cp.txt"
printf 'started\n\x82\x8a' >"$tmp/cp-want"
while IFS='|' read -r name command want_status want_runs want_err; do
    rm -f "$tmp/runs/count.txt"
    for locale in C.UTF-8 C; do
        (cd "$tmp/runs" && LC_ALL=$locale "$runner" "$prefix" cmd.exe /c "echo run>>count.txt& $command") \
            >"$tmp/out" 2>"$tmp/err"
        status=$?
        runs=$(cat "$tmp/runs/count.txt" 2>/dev/null | grep -c run)
        rm -f "$tmp/runs/count.txt"
        again=$(grep -c 'starting it again' "$tmp/err")
        if [ "$status" -ne "$want_status" ] || [ "$runs" -ne "$want_runs" ] || [ "$again" -ne $((want_runs - 1)) ]; then
            echo "FAIL: $name ($locale): status $status, $runs runs, said it ran again $again times; wanted $want_status, $want_runs runs"
            failures=$((failures + 1))
        fi
        if [ -n "$want_err" ] && ! grep -qxE "$want_err ?" "$tmp/err"; then
            echo "FAIL: $name ($locale): standard error lacks '$want_err' (got: $(head -c 300 "$tmp/err"))"
            failures=$((failures + 1))
        fi
        if [ "$name" = "a code page tail" ] && ! cmp -s "$tmp/out" "$tmp/cp-want"; then
            echo "FAIL: $name ($locale): got $(od -An -c "$tmp/out" | tr -s ' \n' ' '), wanted $(od -An -c "$tmp/cp-want" | tr -s ' \n' ' ')"
            failures=$((failures + 1))
        fi
    done
done <<'CASES'
a code page tail|type cp.txt& exit 5|5|1|
standard error only|echo oops 1>&2& exit 4|4|1|oops
nothing at all|exit 4|4|2|
CASES

# A program that writes a line to each stream, then hangs: ctest kills the run a few seconds
# after the first line reached it, and its report holds both lines, each whole (cmd writes a
# line's text and its line end apart, and both streams reach ctest through one pipe). Nothing of
# the runner's stays in the temporary folder. Wine keeps its server's folder there, so this run
# has a prefix of its own: the tests' prefix has its server's folder in the usual one. Making that
# prefix leaves the home folder as it was (Wine's menu builder would write the desktop's menu
# entries there).
mkdir -p "$tmp/hang" "$tmp/hang-tmp" "$tmp/home"
cat >"$tmp/hang/CTestTestfile.cmake" <<TESTS
add_test(hangs "$runner" "$tmp/hang-prefix" cmd.exe /c "echo to-stderr 1>&2& echo to-stdout& ping -n 300 127.0.0.1 >nul")
set_tests_properties(hangs PROPERTIES TIMEOUT 300 TIMEOUT_AFTER_MATCH "5;to-stdout")
TESTS
(cd "$tmp/hang" && HOME=$tmp/home TMPDIR=$tmp/hang-tmp "$ctest" --output-on-failure >"$tmp/report" 2>&1)
if ! grep -q "Timeout" "$tmp/report"; then
    echo "FAIL: the hanging program was not ended at its time limit:"; cat "$tmp/report"
    failures=$((failures + 1))
fi
for line in to-stdout to-stderr; do
    if ! grep -qxE "$line ?" "$tmp/report"; then
        echo "FAIL: ctest's report lacks what the program wrote before its time limit ($line):"; cat "$tmp/report"
        failures=$((failures + 1))
    fi
done
if [ -n "$(ls -A "$tmp/home")" ]; then
    echo "FAIL: making a Wine prefix wrote into the home folder: $(cd "$tmp/home" && find . | head -n 5 | tr '\n' ' ')"
    failures=$((failures + 1))
fi
left=$(ls -A "$tmp/hang-tmp" | grep -vx 'wine-.*' || true)
if [ -n "$left" ]; then
    echo "FAIL: the runner left files in the temporary folder: $left"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "wine runner: all cases passed"
exit "$failures"
