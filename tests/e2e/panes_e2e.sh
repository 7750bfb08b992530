#!/usr/bin/env bash
# End to end under a virtual X display: a workspace of four terminals; pick the "Columns" layout in
# the layout picker, swap the first two terminals by dragging the first one's title onto the
# second, quit with Ctrl+Shift+Q, and find the new layout and order in the store.
# Usage: panes_e2e.sh path/to/korvix
# KORVIX_E2E_SHOT=COMMAND, when set, is run with a PNG path after each step (for looking at them).
set -euo pipefail

bin=${1:?usage: panes_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

shot() { [[ -n "${KORVIX_E2E_SHOT:-}" ]] && ${KORVIX_E2E_SHOT} "$1" || true; }

# Four terminals in one workspace, arranged automatically (a 2 x 2 grid).
mkdir -p "$(dirname "$store")"
cat >"$store" <<'JSON'
{
  "settings": {"appearance": {"theme": "dark"}},
  "workspaces": {
    "workspaces": [
      {"id": "w1", "name": "Four", "windowId": "main", "parked": false, "folder": "", "layout": "auto",
       "split": null, "activePaneId": "p1",
       "panes": [{"id": "p1", "name": "one", "note": "", "color": "cyan"},
                 {"id": "p2", "name": "two", "note": "", "color": "rose"},
                 {"id": "p3", "name": "three", "note": "", "color": null},
                 {"id": "p4", "name": "four", "note": "", "color": "amber"}]}
    ],
    "activeByWindow": {"main": "w1"}
  }
}
JSON

start_program
wait_for 10 has_window "Four.*" || fail "the window did not open"
id=$(find_window "Four.*") || fail "no window of the workspace with four panes"
xdotool windowfocus --sync "$id"
sleep 0.5
shot grid

# The window is 1280 x 800; the panes area starts after the 240 px sidebar, below the menu bar.
# Its header bar is 40 px high; "new-terminal" sits 8 px from the right edge and the layout button
# ends 4 px before it, so 15 px left of that end is inside the button.
menu_bar=19
header_mid=$((menu_bar + 20))
xdotool mousemove --window "$id" $((1280 - 8 - 28 - 4 - 15)) "$header_mid" click 1
sleep 0.5
shot picker
# The picker card hangs 32 px below the button's row, flush with its right edge, 300 px wide;
# behind its 8 px padding and the hint (about three lines), the first row of options: "Auto" on
# the left, "Columns" on the right (each 136 px wide and 42 px high).
card_top=$((menu_bar + 6 + 32))
xdotool mousemove --window "$id" $((1280 - 8 - 28 - 4 - 8 - 68)) $((card_top + 8 + 42 + 8 + 21)) click 1
sleep 0.5
shot columns

# Four columns of 259 px: drag the first title (28 px bar below the 2 px strip) to the second cell.
title_y=$((menu_bar + 40 + 1 + 2 + 14))
xdotool mousemove --window "$id" $((240 + 200)) "$title_y"
xdotool mousedown 1
for dx in 10 40 80 140 200 260; do
    xdotool mousemove --window "$id" $((240 + 200 + dx)) $((title_y + dx))
    sleep 0.05
done
xdotool mousemove --window "$id" $((240 + 259 + 130)) 400
sleep 0.2
xdotool mouseup 1
sleep 0.5
shot swapped

xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q"

grep -q '"layout": "columns"' "$store" || fail "the store does not hold the chosen layout"
order=$(grep -o '"id": "p[0-9]"' "$store" | sed 's/.*"\(p[0-9]\)"/\1/' | tr '\n' ' ')
[[ "$order" == "p2 p1 p3 p4 " ]] || fail "the panes are not swapped in the store: $order"
echo "PASS: panes e2e"
