#!/usr/bin/env bash
# Measurements of the terminal in the real program under a virtual X display (not a test: it
# prints figures). In a 200 x 50 pane running bash:
#   1. `cat` of the core benchmark's 32 MiB plain stream, timed until the terminal has
#      processed all of it (a cursor-position query answered after the stream);
#   2. the delay of a key typed while `yes` floods the terminal, until `read` in the shell has it;
#   3. the program's resident memory before and during 10 s of `yes`;
#   4. key-to-screen latency (an XTest key press until the first changed pixel of the echo) in a
#      second pane, idle and while the first pane floods (see key_latency.cpp).
# Usage: terminal_perf.sh path/to/korvix path/to/bench_view_paint
# (KORVIX_PERF_ONLY=latency runs only the last part.)
set -euo pipefail

bin=${1:?usage: terminal_perf.sh path/to/korvix path/to/bench_view_paint}
bench=${2:?usage: terminal_perf.sh path/to/korvix path/to/bench_view_paint}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
bench=$(cd "$(dirname "$bench")" && pwd)/$(basename "$bench")
source "$(dirname "$0")/harness.sh"

if [[ "${KORVIX_PERF_INNER:-}" != 1 ]]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export KORVIX_PERF_WORK=$work KORVIX_PERF_INNER=1
    "$bench" --write-plain-stream "$work/plain.txt"
    g++ -O2 -o "$work/key_latency" "$(dirname "$0")/key_latency.cpp" -lX11 -ldl
    xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp -noreset" "$0" "$bin" "$bench"
    exit
fi

work=$KORVIX_PERF_WORK
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export SHELL=$(command -v bash) QT_QPA_PLATFORM=xcb
"$bin" >"$work/log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

id=$(find_window "Workspace.*" 60) || { echo "FAIL: the window did not open" >&2; exit 1; }
sleep 1
run() {
    xdotool windowfocus --sync "$id"
    xdotool type --delay 5 "$1"
    xdotool key Return
}
wait_file() {
    for _ in $(seq 1 600); do [[ -s "$1" ]] && return 0; sleep 0.1; done
    echo "timed out waiting for $1" >&2
    exit 1
}

# A window whose pane holds 200 x 50 cells (the default font at 13 px); the shell reports it.
w=1580 h=1100
for _ in 1 2 3 4 5 6; do
    xdotool windowsize --sync "$id" "$w" "$h"
    sleep 0.5
    rm -f "$work/size"
    run "stty size > $work/size"
    wait_file "$work/size"
    read -r rows cols <"$work/size"
    [[ $rows -eq 50 && $cols -eq 200 ]] && break
    w=$((w + (200 - cols) * 8)) h=$((h + (50 - rows) * 20))
done
echo "pane: $cols x $rows cells"

if [[ "${KORVIX_PERF_ONLY:-}" != latency ]]; then
run "stty -opost"
run "s=\$(date +%s%N); cat $work/plain.txt; IFS= read -rsd R -p \$'\\e[6n' _; e=\$(date +%s%N); echo \$(( (e - s) / 1000000 )) > $work/elapsed"
wait_file "$work/elapsed"
ms=$(cat "$work/elapsed")
bytes=$(stat -c %s "$work/plain.txt")
echo "cat of $((bytes / 1048576)) MiB plain: $ms ms, $(( bytes * 1000 / ms / 1048576 )) MiB/s"

run "clear; (yes & p=\$!; read -rsn1 _; date +%s%N > $work/got; kill \$p) 2>/dev/null"
sleep 2
rss0=$(ps -o rss= -p "$pid")
t0=$(date +%s%N)
xdotool key q
wait_file "$work/got"
echo "key typed during yes reached the shell after $(( ($(cat "$work/got") - t0) / 1000000 )) ms"

sleep 1
run "clear; timeout 10 yes"
max=0
for _ in $(seq 1 20); do
    r=$(ps -o rss= -p "$pid")
    ((r > max)) && max=$r
    sleep 0.5
done
echo "resident memory: $((rss0 / 1024)) MiB before, at most $((max / 1024)) MiB during 10 s of yes"
fi

# Key to screen: the first pane waits for a signal and then floods (line feeds without carriage
# returns, the fastest a tty passes output on); a second pane (focused on creation) takes the keys.
run "stty -opost; clear; while [ ! -e $work/go ]; do sleep 0.1; done; yes"
xdotool key ctrl+shift+t
sleep 2
rect=$("$work/key_latency" calibrate "$id")
echo "key to screen, idle: $("$work/key_latency" measure "$id" $rect 60 | tail -n 1)"
touch "$work/go"
sleep 2
echo "key to screen, another pane flooding: $("$work/key_latency" measure "$id" $rect 60 | tail -n 1)"
