# Shared by the end-to-end scripts: run the script again inside a virtual X display with a fresh
# home and data folder, and the helpers every script uses. Source it, then call `e2e_start`.

# e2e_start SCRIPT KORVIX TOOL...: checks the tools, then re-runs SCRIPT under xvfb-run and exits
# with its status; inside the display it returns with HOME, XDG_* and the names below set.
e2e_start() {
    local script=$1 bin=$2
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
        xvfb-run -a -n $((100 + RANDOM % 4000)) -s "-screen 0 1600x1000x24 -nolisten tcp" "$script" "$bin" || status=$?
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
