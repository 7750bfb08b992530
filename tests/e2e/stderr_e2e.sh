#!/usr/bin/env bash
# End to end under a virtual X display: Qt's own warnings reach standard error escaped like the
# program's lines. A runtime folder whose name holds ESC, BEL, CR and a C1 control, with the wrong
# permissions, makes Qt warn about it at start; the line must come out escaped, and nothing raw
# of the name may reach the terminal.
# Usage: stderr_e2e.sh path/to/korvix
set -euo pipefail

bin=${1:?usage: stderr_e2e.sh path/to/korvix}

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

XDG_RUNTIME_DIR=$work/$(printf 'run\033]0;owned\007\r\302\233x')
mkdir -p "$XDG_RUNTIME_DIR"
chmod 755 "$XDG_RUNTIME_DIR"

start_program
wait_for 10 has_window "Workspace 1" || fail "the window did not open"
kill -TERM "$pid"
wait_exit "SIGTERM"

grep -qF 'QStandardPaths: wrong permissions on runtime directory '"$work"'/run\u001b]0;owned\u0007\r\u009bx' "$log" ||
    fail "Qt's warning about the runtime folder is missing or not escaped"
if LC_ALL=C grep -q $'[\033\007\r]\|\302\233' "$log"; then
    fail "raw control characters reached standard error: $(od -c "$log" | head -n 20)"
fi
echo "PASS: Qt's warnings are escaped"
