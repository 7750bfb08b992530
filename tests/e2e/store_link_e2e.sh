#!/usr/bin/env bash
# End to end under a virtual X display: a store that is a link to /dev/null, the usual way to keep a
# program from saving. The program starts from the defaults and says so; the saves that follow on
# their own (the window's rectangle), after a change (Ctrl+Shift+N) and at quit (Ctrl+Shift+Q) each
# fail with their line; the link stays exactly as it was and nothing is written beside it.
# Usage: store_link_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: store_link_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

folder=$(dirname "$store")
mkdir -p "$folder"
ln -s /dev/null "$store"

# link_intact WHEN: fails unless the store is still the link to /dev/null, alone in its folder.
link_intact() {
    [[ -L "$store" && "$(readlink "$store")" == /dev/null ]] || fail "the link was replaced $1: $(ls -l "$store")"
    [[ "$(ls -A "$folder")" == "$(basename "$store")" ]] ||
        fail "files were written beside the store $1: $(ls -A "$folder" | tr '\n' ' ')"
}
save_failure="$store leads to /dev/null: not a regular file"

start_program
wait_for 15 has_window "Workspace 1.*" || fail "the window did not open"
grep -q "^could not load $store: it leads to /dev/null: not a regular file; starting from the defaults and leaving it in place\$" "$log" ||
    fail "no line says that the store is left in place"
# The window's rectangle is saved a moment after it opens, with no key pressed.
first_save_done() { failed_at_least 1 || [[ ! -L "$store" ]]; }
wait_for 10 first_save_done || fail "no save came after the window opened"
link_intact "by the first save"

id=$(find_window "Workspace 1.*") || fail "no window to press Ctrl+Shift+N in"
xdotool windowfocus --sync "$id"
before=$(saves_failed)
xdotool key --clearmodifiers ctrl+shift+n
wait_for 10 has_window "Workspace 2.*" || fail "Ctrl+Shift+N did not add a workspace"
wait_for 10 failed_at_least $((before + 1)) || fail "no line says that the save after Ctrl+Shift+N failed"
link_intact "by the save after Ctrl+Shift+N"

before=$(saves_failed)
id=$(find_window "Workspace 2.*") || fail "no window to press Ctrl+Shift+Q in"
xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q with the store linked to /dev/null"
wait_for 5 failed_at_least $((before + 1)) || fail "no line says that the save at quit failed"
link_intact "by the save at quit"
[[ -c /dev/null ]] || fail "/dev/null is no longer a device"
echo "PASS: a store linked to /dev/null stays a link and every save fails with its line"
