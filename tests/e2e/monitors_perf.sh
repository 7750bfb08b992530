#!/usr/bin/env bash
# A measurement, not a test: the program's own processor use under a virtual X display while the
# processes pop-out and the resources summary are open, over 60 s (after 5 s to settle). Prints
# the share of one core. The machine should be otherwise idle.
# Usage: monitors_perf.sh path/to/korvix [seconds]
set -euo pipefail

bin=${1:?usage: monitors_perf.sh path/to/korvix [seconds]}
# The run inside the virtual display gets only the program's path: the length goes by environment.
export KORVIX_PERF_SECONDS=${KORVIX_PERF_SECONDS:-${2:-60}}
seconds=$KORVIX_PERF_SECONDS

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin"

# utime + stime of the process, in clock ticks.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

start_program
trap 'kill -TERM "$pid" 2>/dev/null || true' EXIT
wait_for 10 has_window "Workspace 1" || fail "the main window did not open"
resources_menu Up
wait_for 5 has_window "Processes" || fail "Processes opened no window"
resources_menu ""
wait_for 5 has_window "Resources summary" || fail "the summary opened no window"
sleep 5
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$seconds"
after=$(ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "processor use with the processes view and the summary open: %.2f %% of one core over %d s\n", 100 * t / hz / s, s }'
