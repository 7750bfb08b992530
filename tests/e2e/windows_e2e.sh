#!/usr/bin/env bash
# End to end under a virtual X display: from an empty data folder, add a workspace (Ctrl+Shift+N)
# and a window (Ctrl+Alt+N, after a lone Alt), quit with Ctrl+Shift+Q (after a menu closed with
# Escape), and check the store file; then start again, see both windows come back, and quit with
# SIGTERM.
# Usage: windows_e2e.sh path/to/korvix
# KORVIX_E2E_SHOT=COMMAND, when set, is run with a name for a picture of the three windows.
set -euo pipefail

bin=${1:?usage: windows_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

# press WINDOW-TITLE KEYS: focuses the window (there is no window manager) and types the keys.
press() {
    local id
    id=$(find_window "$1") || fail "no window titled '$1' to press $2 in"
    xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers "$2"
}

count() { grep -c -- "$1" "$store" || true; }

# menu_then_escape WINDOW-TITLE: opens the window's first menu and closes it with Escape, which
# leaves the keyboard focus on the menu bar.
menu_then_escape() {
    open_first_menu "$1"
    sleep 0.4
    xdotool key Escape
    sleep 0.2
}

# ---- First run: an empty data folder ----
start_program
wait_for 10 has_window "Workspace 1" || fail "the first window did not open"
press "Workspace 1" ctrl+shift+n
wait_for 5 has_window "Workspace 2" || fail "Ctrl+Shift+N did not add a workspace"
# A lone Alt gives the menu bar the focus; the bindings still work from there.
press "Workspace 2" alt
press "Workspace 2" ctrl+alt+n
wait_for 5 has_window "Workspace 3" || fail "Ctrl+Alt+N after a lone Alt did not open a window"
[[ -z "${KORVIX_E2E_SHOT:-}" ]] || ${KORVIX_E2E_SHOT} three-windows || true
# So does a menu closed with Escape.
menu_then_escape "Workspace 2"
press "Workspace 2" ctrl+shift+q
wait_exit "Ctrl+Shift+Q after a menu closed with Escape"
! grep -q 'Ambiguous shortcut' "$log" || fail "a key binding was ambiguous"

[[ -f "$store" ]] || fail "no store file was written"
[[ $(count '"windowId": "main"') -eq 2 ]] || fail "expected two workspaces in window main"
[[ $(count '"windowId": "w2"') -eq 1 ]] || fail "expected one workspace in window w2"
grep -q '"name": "Workspace 3"' "$store" || fail "the new window's workspace is missing"
# The default rectangle: 1280 x 800 centred on the 1600 x 1000 screen.
for w in main w2; do
    [[ "$(stored_bounds windowBounds $w)" == "160.0 100.0 1280.0 800.0 false" ]] ||
        fail "$w's rectangle: '$(stored_bounds windowBounds $w)'"
done

# ---- Second run: both windows come back; SIGTERM quits the normal way ----
# Without XDG_RUNTIME_DIR (a console login, su) the program starts as quietly as with it.
: >"$log"
saved_runtime=$XDG_RUNTIME_DIR
unset XDG_RUNTIME_DIR
start_program
export XDG_RUNTIME_DIR=$saved_runtime
wait_for 10 has_window "Workspace 2" || fail "window main did not come back"
wait_for 10 has_window "Workspace 3" || fail "window w2 did not come back"
kill -TERM "$pid"
wait_exit "SIGTERM"
[[ $(count '"windowId": "main"') -eq 2 && $(count '"windowId": "w2"') -eq 1 ]] ||
    fail "SIGTERM lost a window's workspaces"
! grep -q 'XDG_RUNTIME_DIR' "$log" || fail "the start without XDG_RUNTIME_DIR printed a warning"

echo "PASS: windows e2e"
