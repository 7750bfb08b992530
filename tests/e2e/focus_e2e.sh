#!/usr/bin/env bash
# End to end under a virtual X display with bash as the shell, about where typed keys go.
# 1. Start-up with two windows, one of them or one workspace parked, then a restart: keys typed
#    before any click reach the terminal of window "main".
# 2. Clicking into a pane (its terminal or its header) and typing at once: every key reaches that
#    pane's shell, none the pane that had the focus before.
# 3. A shell that ends while a name is typed in another pane's editor leaves the keys in the editor.
# Each shell starts in a folder of its own, so `pwd` tells which one ran a line.
# Usage: focus_e2e.sh path/to/korvix
# KORVIX_E2E_SHOT=COMMAND, when set, is run with a PNG path after each start (for looking at them).
set -euo pipefail

bin=${1:?usage: focus_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin" bash pgrep
export SHELL=$(command -v bash)
# A plain prompt: no rc file of the machine decides what a line does.
export HISTFILE=/dev/null
printf 'PS1="$ "\n' >"$HOME/.bashrc"

shot() { [[ -n "${KORVIX_E2E_SHOT:-}" ]] && ${KORVIX_E2E_SHOT} "$1" || true; }

typed=$work/typed
dirs=$work/dirs
mkdir -p "$dirs/main" "$dirs/other" "$dirs/left" "$dirs/right" "$(dirname "$store")"

# write_store JSON-WORKSPACES ACTIVE-BY-WINDOW [PANE-CWDS]
write_store() {
    cat >"$store" <<JSON
{
  "settings": {"appearance": {"theme": "dark"}},
  "workspaces": {"workspaces": [$1], "activeByWindow": {$2}},
  "paneCwds": {${3:-}}
}
JSON
}

# ws ID NAME WINDOW PARKED FOLDER LAYOUT PANE-IDS...
ws() {
    local id=$1 name=$2 window=$3 parked=$4 folder=$5 layout=$6
    shift 6
    local panes="" p
    for p in "$@"; do
        panes+="${panes:+, }{\"id\": \"$p\", \"name\": \"\", \"note\": \"\", \"color\": null}"
    done
    printf '{"id": "%s", "name": "%s", "windowId": "%s", "parked": %s, "folder": "%s", "layout": "%s", "split": null, "activePaneId": "%s", "panes": [%s]}' \
        "$id" "$name" "$window" "$parked" "$folder" "$layout" "$1" "$panes"
}

# typed_is LINES...: the lines the shells have written so far, in order.
typed_is() { [[ "$(cat "$typed" 2>/dev/null)" == "$(printf '%s\n' "$@")" ]]; }

# Starts the program and waits for N shells and their first prompt.
start_with_shells() {
    : >"$log"
    start_program
    wait_for 15 shell_count_is "$1" || fail "expected $1 shells"
    # Give bash time to print its first prompt.
    sleep 1.5
}

quit_program() {
    kill -TERM "$pid"
    wait_exit "SIGTERM"
}

# ---- 1. Keys after a start go to window "main" ----

# Away from every window: with no window manager, keys go to the window under the pointer unless
# the program has given one the keyboard.
park_pointer() { xdotool mousemove 0 0; }

# keys_reach_main WHAT: types a line without clicking and expects window "main"'s shell to run it.
keys_reach_main() {
    rm -f "$typed"
    park_pointer
    sleep 0.3
    xdotool type --delay 20 'pwd >> "$KORVIX_E2E_WORK/typed"'
    xdotool key Return
    wait_for 5 typed_is "$dirs/main" || fail "$1: the keys did not reach window main's terminal (got '$(cat "$typed" 2>/dev/null)')"
}

# Window w2 holds a parked workspace only; window "main" one terminal.
write_store "$(ws wa Alpha main false "$dirs/main" auto a1), $(ws wp Parked w2 true "$dirs/other" auto p1)" \
    '"main": "wa", "w2": "wp"'
start_with_shells 1
wait_for 10 has_window "Parked.*" || fail "window w2 did not open"
shot start-parked-window
keys_reach_main "start, w2 parked"
quit_program
start_with_shells 1
keys_reach_main "restart, w2 parked"
quit_program

# Window "main" holds a parked workspace beside its live one; window w2 a terminal of its own.
write_store "$(ws wa Alpha main false "$dirs/main" auto a1), $(ws wp Parked main true "$dirs/other" auto p1), $(ws wb Beta w2 false "$dirs/other" auto b1)" \
    '"main": "wa", "w2": "wb"'
start_with_shells 2
shot start-parked-beside
keys_reach_main "start, a parked workspace in main"
quit_program
start_with_shells 2
keys_reach_main "restart, a parked workspace in main"
quit_program

# ---- 2. Clicking into a pane and typing at once ----

write_store "$(ws wt Two main false "" columns l1 r1)" '"main": "wt"' \
    "\"l1\": \"$dirs/left\", \"r1\": \"$dirs/right\""
start_with_shells 2
id=$(find_window "Two.*") || fail "no window of the workspace with two panes"
xdotool windowfocus --sync "$id"
sleep 0.3

# The window is 1280 x 800: below the menu bar the panes area's 40 px header, then two columns
# after the 240 px sidebar, each with a 1 px border, a 2 px strip and a 28 px header. The title
# fills the header (a click on it opens the editor) but for its 4 px margins: 2 px into the left
# one of the left column and the right one of the right column (the divider's grab area covers
# those between the columns) lies the header's own ground.
menu_bar=19
header_y=$((menu_bar + 40 + 1 + 2 + 14))
left_header_x=$((240 + 1 + 2))
right_header_x=$((1280 - 1 - 3))
left_term_x=$((240 + 260))
right_term_x=$((760 + 260))
term_y=400

# click_type X Y: the click and the keys reach the program in one go, as they do when it is busy:
# stopped meanwhile, it reads them all at once when it goes on.
click_type() {
    kill -STOP "$pid"
    xdotool mousemove --window "$id" "$1" "$2" click 1 type --delay 0 'pwd >> "$KORVIX_E2E_WORK/typed"'
    xdotool key Return
    kill -CONT "$pid"
}

rm -f "$typed"
expected=()
step=0
for target in right-term left-term right-header left-header right-term left-header right-header left-term; do
    case $target in
        right-term) click_type "$right_term_x" "$term_y"; expected+=("$dirs/right") ;;
        left-term) click_type "$left_term_x" "$term_y"; expected+=("$dirs/left") ;;
        right-header) click_type "$right_header_x" "$header_y"; expected+=("$dirs/right") ;;
        left-header) click_type "$left_header_x" "$header_y"; expected+=("$dirs/left") ;;
    esac
    step=$((step + 1))
    wait_for 5 typed_is "${expected[@]}" ||
        fail "click on the $target, then typing at once (step $step): got '$(tr '\n' '|' <"$typed" 2>/dev/null)'"
done
shot clicked

# With the editor of the left pane open, a click into the right terminal only closes the editor
# (the click-outside layer takes it) and gives the left terminal the keys back: typed at once,
# they all reach that shell and none the editor's name field.
left_title_x=$((240 + 1 + 4 + 40))
for round in 1 2 3; do
    xdotool mousemove --window "$id" "$left_title_x" "$header_y" click 1
    sleep 0.5
    click_type "$right_term_x" "$term_y"
    expected+=("$dirs/left")
    wait_for 5 typed_is "${expected[@]}" ||
        fail "a click out of the editor, then typing at once (round $round): got '$(tr '\n' '|' <"$typed" 2>/dev/null)'"
done
shot editor-closed
quit_program
grep -q '"name": "p' "$store" && fail "typing renamed a pane"

# ---- 3. A shell that ends while the user types in a field ----

# The right pane's editor is open and a name half typed when the left pane's shell ends: the rest
# of the name and the Escape stay with the editor, and the right shell gets none of them. Escape
# then gives the right terminal the keyboard back.
start_with_shells 2
id=$(find_window "Two.*") || fail "no window of the workspace with two panes"
xdotool windowfocus --sync "$id"
xdotool mousemove --window "$id" "$left_term_x" "$term_y" click 1
sleep 0.3
# The left shell ends when told to, while the name is being typed.
xdotool type --delay 20 'until [ -e "$KORVIX_E2E_WORK/end" ]; do sleep 0.1; done; exit'
xdotool key Return
right_title_x=$((760 + 1 + 4 + 40))
xdotool mousemove --window "$id" "$right_title_x" "$header_y" click 1
sleep 0.5
rm -f "$typed"
xdotool type --delay 20 "build-server"
touch "$work/end"
wait_for 10 shell_count_is 1 || fail "the left shell did not end"
sleep 0.5
shot shell-ended-in-editor
xdotool type --delay 20 " notes"
xdotool key Escape
sleep 0.3
xdotool type --delay 20 'pwd >> "$KORVIX_E2E_WORK/typed"'
xdotool key Return
wait_for 5 typed_is "$dirs/right" ||
    fail "after the editor, the right shell ran '$(tr '\n' '|' <"$typed" 2>/dev/null)', not pwd alone"
named() { grep -q '"name": "build-server notes"' "$store"; }
wait_for 5 named || fail "the right pane is not named 'build-server notes': $(grep '"name"' "$store" | tr -s ' ' | tr '\n' ' ')"
quit_program

echo "PASS: focus e2e"
