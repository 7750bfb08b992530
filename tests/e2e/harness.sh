# Shared by the end-to-end scripts: run the script again inside a virtual X display with a fresh
# home and data folder, and the helpers the scripts share. Source it, then call `e2e_start`.

# e2e_start SCRIPT KORVIX TOOL...: checks the tools, then re-runs SCRIPT under xvfb-run and exits
# with its status; inside the display it returns with HOME, XDG_* and the names below set, and
# `bin` the program's absolute path.
e2e_start() {
    local script=$1
    bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
    shift 2
    local tool
    for tool in xvfb-run xdotool xauth "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is not installed" >&2
            exit 1
        fi
    done
    if [[ "${KORVIX_E2E_INNER:-}" != 1 ]]; then
        local status=0
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
        export KORVIX_E2E_WORK=$work KORVIX_E2E_INNER=1
        # A screen larger than the default window, so the default rectangle is easy to predict.
        # Scripts run side by side: each looks for a free display from a random number, as two
        # that start from the same one at once may both take it, and one loses its display.
        # -noreset: by default the server resets when its last client leaves, and drops a client
        # that connects meanwhile (the program started again right after it quit).
        xvfb-run -a -n $((100 + RANDOM % 4000)) -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" "$script" "$bin" || status=$?
        exit "$status"
    fi
    work=$KORVIX_E2E_WORK
    export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export QT_QPA_PLATFORM=xcb
    # The automatic update check 10 s after start must never reach a real host: a closed local port.
    export KORVIX_UPDATE_URL=${KORVIX_UPDATE_URL:-http://127.0.0.1:9/u}
    unset KORVIX_UPDATE_AUTOINSTALL
    store=$XDG_CONFIG_HOME/korvix/korvix-native.json
    log=$work/korvix.log
    pid=
}

fail() {
    echo "FAIL: $*" >&2
    if [[ -f "$log" ]]; then
        echo "--- program output ---" >&2
        cat "$log" >&2
    fi
    if [[ -f "$store" ]]; then
        echo "--- store ---" >&2
        cat "$store" >&2
    fi
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
    exit 1
}

# wait_for SECONDS COMMAND...: polls every 0.1 s until the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

exited() { ! kill -0 "$pid" 2>/dev/null; }

# ---- The program ----

# start_program: starts the program in the background, its output going to the log.
start_program() {
    "$bin" >>"$log" 2>&1 &
    pid=$!
}

# wait_exit WHAT [SECONDS]: waits (10 s unless told) for the program to end by itself; fails
# unless it ended with status 0. WHAT says what ended it.
wait_exit() {
    wait_for "${2:-10}" exited || fail "the program did not exit by itself ($1)"
    local status=0
    wait "$pid" || status=$?
    pid=
    [[ $status -eq 0 ]] || fail "the program exited with status $status ($1)"
}

# stored_bounds SECTION KEY: "x y width height maximized" of a rectangle the store keeps under
# SECTION ("windowBounds" by window id, "widgetBounds" by monitor kind).
stored_bounds() {
    sed -n "/\"$1\"/,\$p" "$store" | sed -n "/\"$2\": {/,/}/p" |
        sed -n 's/.*"\(x\|y\|width\|height\|maximized\)": \([^,]*\),\{0,1\}$/\2/p' | tr '\n' ' ' | sed 's/ $//'
}

# ---- Windows, keys and the shells ----

# window_named TITLE: the first visible window whose whole title matches the pattern.
window_named() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
has_window() { [[ -n "$(window_named "$1")" ]]; }

# focus_window: focuses the first window titled "Workspace 1..." (there is no window manager) and
# leaves its id in `id`.
focus_window() {
    id=$(window_named "Workspace 1.*")
    [[ -n "$id" ]] || fail "no main window"
    xdotool windowfocus --sync "$id"
}

# type_line TEXT: types a line into that window's focused terminal.
type_line() {
    focus_window
    xdotool type --delay 20 "$1"
    xdotool key Return
}

# shell_count_is N: the program has N child processes, its shells.
shell_count_is() { [[ "$(pgrep -P "$pid" -c || true)" -eq "$1" ]]; }

# open_first_menu WINDOW-TITLE: opens the first menu of the window's bar with a click at its left end.
open_first_menu() {
    local id
    id=$(window_named "$1")
    [[ -n "$id" ]] || fail "no window titled '$1' for the menu"
    xdotool windowfocus --sync "$id"
    # Relative to the window itself: under a window manager the position getwindowgeometry reports
    # can be off by the frame's title bar. No --sync: it waits for a motion that never comes when
    # the pointer is there already.
    xdotool mousemove --window "$id" 16 10 sleep 0.2 click 1
}

# resources_menu KEYS: opens the first menu of the "Workspace 1" window's bar, goes right to the
# Resources menu, presses KEYS (if any) in it, then Return.
resources_menu() {
    open_first_menu "Workspace 1"
    sleep 0.5
    xdotool key Right Right
    sleep 0.3
    [[ -n "$1" ]] && xdotool key $1
    xdotool key Return
}
