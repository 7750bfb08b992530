#!/usr/bin/env bash
# End to end under a virtual X display: open the resources summary from the Resources menu, move
# it, quit, and check that the store remembers its rectangle; start again and see it reopen there
# from the menu, then open the processes pop-out.
# Usage: monitors_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: monitors_e2e.sh path/to/korvix}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
has_window() { [[ -n "$(window_named "$1")" ]]; }

start_program() {
    "$bin" >>"$log" 2>&1 &
    pid=$!
    wait_for 10 has_window "Workspace 1" || fail "the main window did not open"
}

wait_exit() {
    wait_for 10 exited || fail "the program did not exit by itself ($1)"
    local status=0
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "the program exited with status $status ($1)"
    pid=
}

# menu_item MOVES: opens the first menu of the main window's bar with a click at its left end,
# goes right to the Resources menu, takes the given keys in it and presses Return.
menu_item() {
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(window_named "Workspace 1")
    [[ -n "$id" ]] || fail "no main window for the menu"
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

# bounds_of KEY: "x y width height maximized" of the remembered pop-out rectangle.
bounds_of() {
    sed -n "/\"widgetBounds\"/,\$p" "$store" | sed -n "/\"$1\": {/,/}/p" |
        sed -n 's/.*"\(x\|y\|width\|height\|maximized\)": \([^,]*\),\{0,1\}$/\2/p' | tr '\n' ' ' | sed 's/ $//'
}

# ---- First run: the summary from the menu, moved ----
start_program
menu_item ""
wait_for 5 has_window "Resources summary" || fail "Pop Out Resources Summary opened no window"
summary=$(window_named "Resources summary")
# Opening it again brings back the same window.
menu_item ""
sleep 0.5
[[ $(xdotool search --onlyvisible --name '^Resources summary$' | wc -l) -eq 1 ]] || fail "a second summary window opened"
xdotool windowmove --sync "$summary" 300 120
sleep 1
xdotool windowfocus --sync "$(window_named "Workspace 1")"
xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q"
[[ -f "$store" ]] || fail "no store file was written"
[[ "$(bounds_of Summary)" == "300.0 120.0 340.0 700.0 false" ]] || fail "the summary's rectangle: '$(bounds_of Summary)'"

# ---- Second run: it reopens where it was; the processes pop-out from the same menu ----
start_program
menu_item ""
wait_for 5 has_window "Resources summary" || fail "the summary did not open again"
eval "$(xdotool getwindowgeometry --shell "$(window_named "Resources summary")")"
[[ "$X $Y" == "300 120" ]] || fail "the summary reopened at $X $Y"
menu_item Up
wait_for 5 has_window "Processes" || fail "Processes opened no window"
kill -TERM "$pid"
wait_exit "SIGTERM"
grep -q '"Processes": {' "$store" || fail "the processes pop-out's rectangle was not kept"

echo "PASS: monitors e2e"
