#!/usr/bin/env bash
# A measurement, not a test: the program's own processor use under a virtual X display while the
# processes pop-out and the resources summary are open, over 60 s (after 5 s to settle). Prints
# the share of one core. The machine should be otherwise idle.
# Usage: monitors_perf.sh path/to/korvix [seconds]
set -euo pipefail

bin=${1:?usage: monitors_perf.sh path/to/korvix [seconds]}
seconds=${2:-60}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
has_window() { [[ -n "$(window_named "$1")" ]]; }

# Opens the Resources menu from the bar's first menu and takes an item (see monitors_e2e.sh).
menu_item() {
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(window_named "Workspace 1")
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool windowfocus --sync "$id"
    # No --sync: it waits for a motion that never comes when the pointer is there already.
    xdotool mousemove $((X + 16)) $((Y + 10)) sleep 0.2 click 1
    sleep 0.5
    xdotool key Right Right
    sleep 0.3
    [[ -n "$1" ]] && xdotool key $1
    xdotool key Return
}

# utime + stime of the process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

"$bin" >>"$log" 2>&1 &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' EXIT
wait_for 10 has_window "Workspace 1" || fail "the main window did not open"
menu_item Up
wait_for 5 has_window "Processes" || fail "Processes opened no window"
menu_item ""
wait_for 5 has_window "Resources summary" || fail "the summary opened no window"
sleep 5
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "processor use with the processes view and the summary open: %.2f %% of one core over %d s\n", 100 * t / hz / s, s }'
