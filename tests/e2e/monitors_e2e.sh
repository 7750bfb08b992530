#!/usr/bin/env bash
# End to end under a virtual X display: open the resources summary from the Resources menu, move
# it, quit, and check that the store remembers its rectangle; start again and see it reopen there
# from the menu, then open the processes pop-out.
# Usage: monitors_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: monitors_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

open_program() {
    start_program
    wait_for 10 has_window "Workspace 1" || fail "the main window did not open"
}

# ---- First run: the summary from the menu, moved ----
open_program
resources_menu ""
wait_for 5 has_window "Resources summary" || fail "Pop Out Resources Summary opened no window"
summary=$(find_window "Resources summary") || fail "the summary window is not there to move"
# Opening it again brings back the same window.
resources_menu ""
sleep 0.5
[[ $(windows_named "Resources summary" | wc -l) -eq 1 ]] || fail "a second summary window opened"
xdotool windowmove --sync "$summary" 300 120
sleep 1
id=$(find_window "Workspace 1") || fail "no main window to press Ctrl+Shift+Q in"
xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q"
[[ -f "$store" ]] || fail "no store file was written"
[[ "$(stored_bounds widgetBounds Summary)" == "300.0 120.0 340.0 700.0 false" ]] ||
    fail "the summary's rectangle: '$(stored_bounds widgetBounds Summary)'"

# ---- Second run: it reopens where it was; the processes pop-out from the same menu ----
open_program
resources_menu ""
wait_for 5 has_window "Resources summary" || fail "the summary did not open again"
summary=$(find_window "Resources summary") || fail "the reopened summary window is not there"
geometry=$(xdotool getwindowgeometry --shell "$summary")
eval "$geometry"
[[ "$X $Y" == "300 120" ]] || fail "the summary reopened at $X $Y"
resources_menu Up
wait_for 5 has_window "Processes" || fail "Processes opened no window"
kill -TERM "$pid"
wait_exit "SIGTERM"
grep -q '"Processes": {' "$store" || fail "the processes pop-out's rectangle was not kept"

echo "PASS: monitors e2e"
