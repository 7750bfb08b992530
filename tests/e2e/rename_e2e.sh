#!/usr/bin/env bash
# End to end under a virtual X display: add a workspace (Ctrl+Shift+N), rename it by a double
# click on its sidebar row and typing, then type more into the name without Enter, quit from the
# menu, and find the whole new name in the store.
# Usage: rename_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: rename_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

start_program
wait_for 10 has_window "Workspace 1" || fail "the first window did not open"
id=$(find_window "Workspace 1") || fail "no first window to press Ctrl+Shift+N in"
xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+n
wait_for 5 has_window "Workspace 2" || fail "Ctrl+Shift+N did not add a workspace"
id=$(find_window "Workspace 2") || fail "no window titled Workspace 2 to rename in"

# The second row of the sidebar: below the menu bar, the 40 px header, the 28 px heading and the
# list's 8 px padding, one 32 px row and its 2 px gap further down; its middle. A row is 32 px
# high, so a menu bar a few pixels off still lands on it.
menu_bar=19
row_y=$((menu_bar + 40 + 28 + 8 + 34 + 16))
xdotool mousemove --window "$id" 60 "$row_y"
xdotool click --repeat 2 --delay 80 1
sleep 0.5
xdotool type --delay 20 "Renamed by hand"
xdotool key Return
wait_for 5 has_window "Renamed by hand" || fail "the window title did not follow the new name"

# A name still being typed when the program quits from its menu counts as typed: the field keeps
# the caret while the menu is open, and quitting applies it.
xdotool mousemove --window "$id" 60 "$row_y"
xdotool click --repeat 2 --delay 80 1
sleep 0.5
xdotool key End
xdotool type --delay 20 " later"
sleep 0.3
open_first_menu "Renamed by hand"
sleep 0.5
# korvix > Quit korvix, below Settings.
xdotool key Down Down Return
wait_exit "korvix > Quit korvix"
grep -q '"name": "Renamed by hand later"' "$store" || fail "the store does not hold the name typed before quitting"
grep -q '"name": "Workspace 1"' "$store" || fail "the other workspace lost its name"
echo "PASS: rename e2e"
