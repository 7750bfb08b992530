#!/usr/bin/env bash
# End to end under a virtual X display: the program runs under a 2 KB file-size limit (`ulimit -f
# 2`) with a store of three workspaces in 1.4 KB, which the program's saves (every setting written
# out) make larger than that. Adding a workspace (Ctrl+Shift+N) and quitting (Ctrl+Shift+Q) must
# each fail their save with a line on standard error, while the program runs on and quits
# normally, and leave the old store byte for byte and nothing beside it.
# Usage: save_limit_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: save_limit_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

# workspace N: one workspace of the store, with one pane.
workspace() {
    cat <<EOF
      {
        "id": "w00000000000$1",
        "name": "Kept $1",
        "windowId": "main",
        "parked": false,
        "folder": "",
        "layout": "auto",
        "split": null,
        "panes": [
          {
            "id": "p00000000000$1",
            "name": "pane $1",
            "note": "",
            "color": "cyan"
          }
        ],
        "activePaneId": "p00000000000$1"
      }
EOF
}

mkdir -p "$(dirname "$store")"
{
    printf '{\n  "settings": {\n    "version": 2\n  },\n  "workspaces": {\n    "workspaces": [\n'
    for n in 1 2 3; do
        workspace $n
        [[ $n == 3 ]] || printf '      ,\n'
    done
    printf '    ],\n    "activeByWindow": {\n      "main": "w000000000003"\n    }\n  }\n}\n'
} >"$store"
old=$work/old-store.json
cp "$store" "$old"

# The limit is the program's alone; its standard error goes through a pipe, which no limit stops.
(
    ulimit -f 2
    exec "$bin"
) 2> >(cat >>"$log") >/dev/null &
pid=$!

# running WHEN: fails unless the program still runs, with the status it ended with.
running() {
    kill -0 "$pid" 2>/dev/null && return
    local status=0
    wait "$pid" || status=$?
    pid=
    fail "the program ended $1 (status $status)"
}
save_failure='.*: File too large'

wait_for 15 has_window "Kept 3.*" || fail "the window with the stored workspace did not open"
id=$(find_window "Kept 3.*") || fail "no window with the stored workspace to press Ctrl+Shift+N in"
xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+n
wait_for 10 has_window "Workspace 4.*" || fail "Ctrl+Shift+N did not add a workspace"
# The save follows the change after a short delay.
wait_for 10 failed_at_least 1 || { running "at a save past the limit"; fail "no line says that the save failed"; }
sleep 0.5
running "after a failed save"
cmp -s "$store" "$old" || fail "the failed save changed the store"
[[ "$(ls -A "$(dirname "$store")")" == "$(basename "$store")" ]] ||
    fail "the failed save left files beside the store: $(ls -A "$(dirname "$store")" | tr '\n' ' ')"

before=$(saves_failed)
id=$(find_window "Workspace 4.*") || fail "no window with the added workspace to press Ctrl+Shift+Q in"
xdotool windowfocus --sync "$id"
xdotool key --clearmodifiers ctrl+shift+q
wait_exit "Ctrl+Shift+Q with a save past the limit"
wait_for 5 failed_at_least $((before + 1)) || fail "no line says that the save at quit failed"
cmp -s "$store" "$old" || fail "the save at quit changed the store"
[[ "$(ls -A "$(dirname "$store")")" == "$(basename "$store")" ]] ||
    fail "the save at quit left files beside the store: $(ls -A "$(dirname "$store")" | tr '\n' ' ')"
! grep -q 'could not load' "$log" || fail "the store was not loaded as it was"
echo "PASS: saves past the file-size limit fail with their line and keep the store"
