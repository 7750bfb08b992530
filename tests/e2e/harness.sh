# Shared by the end-to-end scripts: run the script again inside a virtual X display with a fresh
# home and data folder, and the helpers the scripts share. Source it, then call `e2e_start`.

# e2e_start SCRIPT KORVIX TOOL...: checks the tools, then re-runs SCRIPT under xvfb-run and exits
# with its status; inside the display it returns with HOME, XDG_* and the names below set, and
# `bin` the program's absolute path. The run folder `work` is also KORVIX_E2E_WORK, which the
# program's shells inherit: a command typed into one names its files as "$KORVIX_E2E_WORK/NAME",
# quoted, since the path may have spaces. A script may set `machine_failures` first, a pattern (grep
# -E) of failures that are the machine's, not the program's (Wine failing to create a process on a
# busy machine, say): a run that fails with one of them is said so and run once more, afresh.
e2e_start() {
    local script
    script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    bin=$(cd "$(dirname "$2")" 2>/dev/null && pwd)/$(basename "$2")
    if [[ ! -x "$bin" ]]; then
        echo "FAIL: there is no program at $2" >&2
        exit 1
    fi
    shift 2
    local tool
    for tool in xvfb-run xdotool xauth "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "FAIL: $tool is not installed" >&2
            exit 1
        fi
    done
    if [[ "${KORVIX_E2E_INNER:-}" != 1 ]]; then
        # The run's output reaches the report as it is written, also when its time limit kills
        # it; what the run starts in the background (the window manager, Wine) does not hold it.
        source "$(dirname "${BASH_SOURCE[0]}")/../../tools/relay.sh"
        local attempt runs=${KORVIX_E2E_RUNS:-${TMPDIR:-/tmp}}
        mkdir -p "$runs"
        trap 'rm -rf "$work"' EXIT
        export KORVIX_E2E_INNER=1
        for attempt in 1 2; do
            # Everything of the run goes into a folder of its own, xvfb-run's files among them
            # (TMPDIR). A run killed at its time limit leaves it there to look into.
            work=$(mktemp -d -p "$runs" "$(basename "$script" .sh).XXXXXX")
            export KORVIX_E2E_WORK=$work
            echo "$(basename "$script"): working in $work" >&2
            # A screen larger than the default window, so the default rectangle is easy to
            # predict. Scripts run side by side: each looks for a free display from a random
            # number, as two that start from the same one at once may both take it, and one loses
            # its display. -noreset: by default the server resets when its last client leaves,
            # and drops a client that connects meanwhile (the program started again right after
            # it quit). xvfb-run hands the path of its authority file, which it makes under
            # TMPDIR, to Xvfb unquoted, and a path with a space would split: it runs in the run
            # folder with TMPDIR ".", and the run inside makes the paths absolute again.
            run_relayed -e "$work/run.err" env -C "$work" TMPDIR=. xvfb-run -a -n $((100 + RANDOM % 4000)) \
                -s "-screen 0 1600x1000x24 -nolisten tcp -noreset" "$script" "$bin"
            if ((status != 0 && attempt == 1)) && [[ -n "${machine_failures:-}" ]] &&
                grep -qE "$machine_failures" "$work/run.err"; then
                echo "$(basename "$script"): the run failed for the machine ($(grep -oE "$machine_failures" "$work/run.err" | head -n 1)), not for the program: once more" >&2
                rm -rf "$work"
                continue
            fi
            break
        done
        exit "$status"
    fi
    work=$KORVIX_E2E_WORK
    export TMPDIR=$work
    [[ -z "${XAUTHORITY:-}" || "$XAUTHORITY" == /* ]] || export XAUTHORITY=$work/${XAUTHORITY#./}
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
    # FAIL lines go to the run's standard error also from a step whose own output is dropped (a
    # check that wait_for polls).
    exec {report}>&2
    # A command that fails where the script expects no failure ends it (set -e): say which one.
    set -E
    trap 'on_error $? "$BASH_COMMAND"' ERR
}

fail() {
    trap - ERR
    # Said once: a FAIL inside a command substitution fails the command around it in turn.
    ! failed_already || exit 1
    [[ -z "${work:-}" ]] || : >"$work/failed"
    exec 2>&"${report:-2}"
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

# failed_already: a step failed inside a command substitution or a subshell, and said so.
failed_already() { [[ -e "${work:-}/failed" ]]; }

# on_error STATUS COMMAND: the ERR trap. Names the failed command and where it ran, with the
# program's output. In a subshell it stays quiet: the command that ran the subshell fails next.
on_error() {
    ((BASH_SUBSHELL == 0)) || return 0
    ! failed_already || exit 1
    local where="" i
    for ((i = 1; i < ${#BASH_SOURCE[@]}; i++)); do
        where+="${where:+, called from }$(basename "${BASH_SOURCE[i]}") line ${BASH_LINENO[i - 1]}"
    done
    fail "'$2' ended with status $1 ($where)"
}

# script_line: the line of the script that is running, for FAIL lines of the helpers below.
script_line() { echo "$(basename "${BASH_SOURCE[-1]}") line ${BASH_LINENO[-2]}"; }

# wait_for SECONDS COMMAND...: polls every 0.1 s until the command succeeds.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        ! failed_already || exit 1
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

# saves_failed: how many saves the program said failed with the reason in `save_failure` (a
# pattern of grep's after "could not save: "); failed_at_least N: at least N of them.
saves_failed() { grep -c "^could not save: ${save_failure:?}\$" "$log" || true; }
failed_at_least() { (($(saves_failed) >= $1)); }

# stored_bounds SECTION KEY: "x y width height maximized" of a rectangle the store keeps under
# SECTION ("windowBounds" by window id, "widgetBounds" by monitor kind).
stored_bounds() {
    sed -n "/\"$1\"/,\$p" "$store" | sed -n "/\"$2\": {/,/}/p" |
        sed -n 's/.*"\(x\|y\|width\|height\|maximized\)": \([^,]*\),\{0,1\}$/\2/p' | tr '\n' ' ' | sed 's/ $//'
}

# ---- Windows, keys and the shells ----

# windows_named TITLE: the visible windows whose whole title matches the pattern, one id a line;
# fails when there is none. xdotool's search walks the window tree and dies with an X error
# (BadWindow) when a window goes away under it, as menus, tool tips and Wine's own windows do at
# any moment, the more often the busier the machine: such a search is made again. Any other
# failure of the search (a bad pattern, no display) fails the step, with xdotool's message.
windows_named() {
    local found deadline=$((SECONDS + 10))
    until found=$(xdotool search --onlyvisible --name "^$1\$" 2>"$work/search.err"); do
        # When nothing matches, xdotool fails without a word.
        [[ -s "$work/search.err" ]] || return 1
        grep -q BadWindow "$work/search.err" ||
            fail "the search for a window titled '$1' failed ($(script_line)): $(tr '\n' ' ' <"$work/search.err")"
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
    echo "$found"
}
has_window() { windows_named "$1" >/dev/null; }

# find_window TITLE [SECONDS]: the first of those windows, looked for again for a few seconds (5
# unless told) while there is none; fails when none comes. For a window that should be there by
# now: on a busy machine it may still be on its way (mapped, titled), and only one that does not
# come is a fault.
find_window() {
    local found deadline=$((SECONDS + ${2:-5}))
    until found=$(windows_named "$1"); do
        ! failed_already || exit 1
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
    echo "${found%%$'\n'*}"
}

# focus_window: focuses the first window titled "Workspace 1..." (there is no window manager) and
# leaves its id in `id`.
focus_window() {
    id=$(find_window "Workspace 1.*") || fail "no main window ($(script_line))"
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
    id=$(find_window "$1") || fail "no window titled '$1' for the menu ($(script_line))"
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
