#!/bin/sh
# Records reference screens for the emulator tests with tmux (80 x 24).
#   record_vt.sh screen DIR/NAME            replays DIR/NAME.in, writes DIR/NAME.screen
#   record_vt.sh session DIR/NAME CMD KEYS  runs CMD, types KEYS (tmux send-keys words, split on
#                                           spaces, "@" = wait a moment), writes NAME.in and NAME.screen
# The .screen file has the form korvix-vtdump prints: 24 rows, then "cursor ROW COL".
set -eu
mode=$1 base=$2
sock=korvix-rec-$$
export LANG=C.UTF-8 TERM=xterm-256color NCURSES_NO_UTF8_ACS=1
t() { tmux -u -L "$sock" -f /dev/null "$@"; }
capture() {
    t capture-pane -p -t 0 > "$base.screen.tmp"
    # capture-pane drops trailing empty rows only sometimes: pad to 24 rows.
    n=$(wc -l < "$base.screen.tmp")
    while [ "$n" -lt 24 ]; do echo >> "$base.screen.tmp"; n=$((n + 1)); done
    t display -p -t 0 'cursor #{cursor_y} #{cursor_x}' >> "$base.screen.tmp"
    mv "$base.screen.tmp" "$base.screen"
}
case $mode in
screen)
    t new-session -d -x 80 -y 24 "stty -opost; cat '$base.in'; tmux -L $sock wait-for -S done; sleep 60"
    t wait-for done
    capture
    ;;
session)
    cmd=$3
    shift 3
    : > "$base.in"
    t new-session -d -x 80 -y 24 "stty -echoctl; exec sh -c 'sleep 0.5; exec $cmd'"
    t pipe-pane -o -t 0 "cat >> '$base.in'"
    sleep 1
    for k in "$@"; do
        if [ "$k" = "@" ]; then sleep 0.5; else t send-keys -t 0 "$k"; sleep 0.1; fi
    done
    sleep 1
    capture
    ;;
esac
t kill-server 2>/dev/null || true
