#!/usr/bin/env bash
# End to end under a virtual X display with bash as the shell: a line typed after a lone Alt, and
# one typed after a menu closed with Escape, reach the shell; type `cd /tmp` in the first
# terminal, open a second one (Ctrl+Shift+T), type `exit` there (its pane closes), quit with
# Ctrl+Shift+Q, and check that the store holds one pane whose folder is /tmp.
# Usage: terminal_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: terminal_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin" bash pgrep
mkdir -p "$XDG_CONFIG_HOME/korvix"
export SHELL=$(command -v bash)

store_has_panes() { [[ "$(grep -c '"note":' "$store" 2>/dev/null)" -eq "$1" ]]; }

start_program
wait_for 10 has_window "Workspace 1.*" || fail "the window did not open"
wait_for 10 shell_count_is 1 || fail "the first shell did not start"
# Give bash time to print its first prompt.
sleep 1

# Alt pressed alone leaves the keyboard with the terminal; the line reaches bash, and Return does
# not choose a menu item (the first one opens the settings page).
focus_window
xdotool key alt
xdotool type --delay 20 'echo two > "$KORVIX_E2E_WORK/after_alt"'
xdotool key Return
wait_for 10 grep -qx two "$work/after_alt" || fail "a line typed after a lone Alt did not reach the shell"
# A menu opened with the mouse and closed with Escape gives the keyboard back too.
open_first_menu "Workspace 1.*"
sleep 0.5
xdotool key Escape
sleep 0.3
xdotool type --delay 20 'echo three > "$KORVIX_E2E_WORK/after_menu"'
xdotool key Return
wait_for 10 grep -qx three "$work/after_menu" || fail "a line typed after a menu closed with Escape did not reach the shell"

type_line "cd /tmp"
sleep 0.5
focus_window
xdotool key --clearmodifiers ctrl+shift+t
wait_for 10 shell_count_is 2 || fail "Ctrl+Shift+T did not start a second shell"
# The save after the new pane follows the redraw that moves the focus to it; under load the
# focus may lag, and `exit` must reach the new shell, not the first one.
wait_for 10 store_has_panes 2 || fail "the new pane was not saved"
type_line "exit"
wait_for 10 shell_count_is 1 || fail "the second shell did not end"
# Its pane closes once its view has taken the end; the save follows 400 ms later.
wait_for 10 grep -q '"paneCwds"' "$store" || fail "nothing was saved"
focus_window
xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q"

[[ -f "$store" ]] || fail "no store file was written"
panes=$(grep -c '"note":' "$store" || true)
[[ $panes -eq 1 ]] || fail "expected one pane in the store, found $panes"
pane_id=$(sed -n 's/.*"activePaneId": "\([^"]*\)".*/\1/p' "$store" | head -n 1)
[[ -n "$pane_id" ]] || fail "no active pane in the store"
sed -n '/"paneCwds"/,/}/p' "$store" | grep -q "\"$pane_id\": \"/tmp\"" ||
    fail "the pane's folder is not /tmp"

echo "PASS: terminal e2e"
