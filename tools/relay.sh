# Sourced by the test runners (bash). run_relayed runs a command with its standard output and
# error passed on to the runner's own as they are written, CR LF made LF, so what a run that its
# time limit killed wrote is there. They go through pipes of the runner's, not straight to its
# own output: processes the command starts in the background (Wine's server, its services and
# desktop; a window manager) keep them and can outlive it, by seconds and now and then for good,
# and a reader such as ctest would wait for them. Each relay (relay.pl) ends at a mark the runner
# writes once the command has ended, then reads on into /dev/null, so nothing that still writes
# there meets a closed pipe. No files.

relay_mark="relay-end-$$-$RANDOM$RANDOM"
relay_pl=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/relay.pl

# relay_to_mark [FILE]: passes its input on up to the mark, a copy to FILE when given; exits 3
# when nothing came before it.
relay_to_mark() {
    local status
    set +e
    perl "$relay_pl" "$relay_mark" "${1:-}"
    status=$?
    # A job in the background reads /dev/null unless told otherwise.
    exec >/dev/null 2>&1 3<&0
    cat <&3 3<&- &
    exit "$status"
}

# run_relayed [-e FILE] COMMAND [ARGS...]: runs the command; its standard error is also appended
# to FILE. Leaves the command's exit code in `status`, and in `printed` whether it wrote anything
# at all, to either output.
run_relayed() {
    local err_copy="" out err out_relay err_relay said_out said_err
    if [[ "$1" == -e ]]; then
        err_copy=$2
        shift 2
    fi
    exec {out}> >(relay_to_mark)
    out_relay=$!
    exec {err}> >(relay_to_mark "$err_copy" {out}>&- >&2)
    err_relay=$!
    status=0
    "$@" >&"$out" 2>&"$err" {out}>&- {err}>&- || status=$?
    echo "$relay_mark" >&"$out"
    echo "$relay_mark" >&"$err"
    exec {out}>&- {err}>&-
    said_out=0 said_err=0
    wait "$out_relay" || said_out=$?
    wait "$err_relay" || said_err=$?
    printed=true
    [[ "$said_out" -ne 3 || "$said_err" -ne 3 ]] || printed=false
}
