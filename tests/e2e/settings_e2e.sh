#!/usr/bin/env bash
# End to end under a virtual X display with bash as the shell: note the terminal's width in
# columns, open the settings page with Ctrl+Shift+,, choose the light theme and four steps of
# font size, close the page and find the terminal fewer columns wide at once, quit with
# Ctrl+Shift+Q, and find both settings in the store.
# Usage: settings_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: settings_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin" bash pgrep
export SHELL=$(command -v bash)

# click X Y: a left click at a point of the main window's client area.
click() {
    focus_window
    xdotool mousemove --window "$id" "$1" "$2" click 1
    sleep 0.3
}
# columns_to NAME: the shell's columns, which it writes to the file NAME of the run folder.
columns_to() {
    rm -f "$work/$1"
    type_line "stty size | cut -d' ' -f2 > \"\$KORVIX_E2E_WORK/$1\""
    wait_for 5 test -s "$work/$1" || fail "the shell did not answer with its size"
    cat "$work/$1"
}

start_program
wait_for 10 has_window "Workspace 1.*" || fail "the window did not open"
wait_for 10 shell_count_is 1 || fail "the shell did not start"
sleep 1
before=$(columns_to cols-before)

focus_window
xdotool key --clearmodifiers ctrl+shift+comma
sleep 0.5

# Places in the window at its default 1280 x 800: the menu bar (19 px), the sidebar (240 px), the
# panes area's 40 px header, then the page: its 180 px column with the navigation (a 28 px back
# button, then 30 px buttons 2 px apart) and the content, whose block ends 720 px further right.
# Every target is at least 26 px high, so fonts a few pixels off still land on it.
menu_bar=19
page_x=240
page_y=$((menu_bar + 40))
block_right=$((page_x + 180 + 32 + 720))
# Appearance: "Light", the middle option of the theme row.
click $((block_right - 84)) $((page_y + 99))
wait_for 5 grep -q '"theme": "light"' "$store" || fail "choosing Light did not store the light theme"
# Terminal: the font size's plus button, four times.
click $((page_x + 78)) $((page_y + 97))
for _ in 1 2 3 4; do
    click $((block_right - 13)) $((page_y + 135))
done
wait_for 5 grep -q '"fontSize": 17.0' "$store" || fail "the plus button did not reach font size 17"

# Back to the terminals: the open terminal took the larger font, so fewer columns fit.
focus_window
xdotool key --clearmodifiers ctrl+shift+comma
sleep 0.5
click 760 400
after=$(columns_to cols-after)
((after < before)) || fail "the terminal kept $after columns (before: $before) after the font grew"

focus_window
xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q"
grep -q '"theme": "light"' "$store" || fail "the store lost the light theme"
grep -q '"fontSize": 17.0' "$store" || fail "the store lost the font size"
echo "PASS: settings e2e ($before columns, then $after)"
