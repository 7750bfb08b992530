#!/usr/bin/env bash
# End to end under a virtual X display: an installed copy (Uninstall.exe beside the program) with
# KORVIX_UPDATE_AUTOINSTALL set checks a local feed by itself 10 s after start, downloads and
# verifies the setup, starts it with "/S" "/UPDATE" and quits with the store written. Then a feed
# with a wrong digest: the file is deleted, nothing runs, the program keeps running.
# Usage: updater_e2e.sh path/to/korvix path/to/korvix_test_http_server
set -euo pipefail

bin=${1:?usage: updater_e2e.sh path/to/korvix path/to/korvix_test_http_server}
server_bin=${2:-${KORVIX_E2E_SERVER:-}}
[[ -n "$server_bin" ]] || { echo "usage: updater_e2e.sh path/to/korvix path/to/korvix_test_http_server" >&2; exit 2; }
export KORVIX_E2E_SERVER=$(cd "$(dirname "$server_bin")" && pwd)/$(basename "$server_bin")

source "$(dirname "$0")/harness.sh"
e2e_start "$0" "$bin" sha512sum base64

server_pid=
# Either may have ended by itself (the server after its 85 s).
cleanup() {
    [[ -z "$server_pid" ]] || kill "$server_pid" 2>/dev/null || true
    [[ -z "$pid" ]] || kill -KILL "$pid" 2>/dev/null || true
}
trap cleanup EXIT

# The installed copy: the program file with the uninstaller beside it.
app=$work/app
mkdir -p "$app"
ln "$bin" "$app/korvix" 2>/dev/null || cp "$bin" "$app/korvix"
: >"$app/Uninstall.exe"
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"

# The published setup: a script that records its arguments. Its paths are single-quoted for sh,
# with any quote of the clone's path closed and reopened around it.
marker=$work/marker
site=$work/site
mkdir -p "$site/u"
sh_quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
cat >"$site/u/setup.exe" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" > $(sh_quoted "$marker.tmp")
mv $(sh_quoted "$marker.tmp") $(sh_quoted "$marker")
SCRIPT
hex=$(sha512sum "$site/u/setup.exe" | cut -d' ' -f1)
digest=$(printf "$(printf '%s' "$hex" | sed 's/../\\x&/g')" | base64 -w0)
[[ ${#digest} -eq 88 ]] || fail "could not compute the digest ($digest)"
publish() {
    printf '{"version": "9.9.9", "notes": "e2e", "files": [{"url": "setup.exe", "sha512": "%s", "arch": "x64"}]}' "$1" \
        >"$site/u/latest-win.json.tmp"
    mv "$site/u/latest-win.json.tmp" "$site/u/latest-win.json"
}
publish "$digest"

"$KORVIX_E2E_SERVER" "$site" "$work/port" 85 &
server_pid=$!
wait_for 10 test -s "$work/port" || fail "the test server did not start"
export KORVIX_UPDATE_URL=http://127.0.0.1:$(cat "$work/port")/u
export KORVIX_UPDATE_AUTOINSTALL=
requests=$site/requests.log

# ---- A good feed and file ----
started=$(date +%s)
"$app/korvix" >>"$log" 2>&1 &
pid=$!
wait_for 10 has_window "Workspace 1" || fail "the window did not open"
first_pid=$pid
wait_exit "after the update" 45

wait_for 10 test -f "$marker" || fail "the setup did not run"
[[ "$(cat "$marker")" == $'/S\n/UPDATE' ]] || fail "the setup got the arguments: $(cat "$marker")"
[[ -f "$store" ]] || fail "the store was not written on the way out"
grep -q '"Workspace 1"' "$store" || fail "the store lacks the workspace"

# The server writes its log every 100 ms: the program may have quit before the lines are there.
downloads_made() { [[ $(grep -c '^/u/setup.exe$' "$requests" 2>/dev/null) -eq $1 ]]; }
wait_for 5 downloads_made 1 || fail "the server logged no download: $(cat "$requests" 2>&1)"
feeds=$(grep -c '^/u/latest-win.json?t=' "$requests" || true)
[[ $feeds -eq 1 ]] || fail "expected one feed request, got $feeds: $(cat "$requests")"
t=$(sed -n 's|^/u/latest-win.json?t=\([0-9]*\)$|\1|p' "$requests")
[[ -n "$t" ]] || fail "the feed request carries no time: $(cat "$requests")"
# The automatic check comes 10 s after start, not at once.
((t >= started + 8 && t <= $(date +%s))) || fail "the feed was asked at $t, the program started at $started"
[[ $(grep -c '^/u/setup.exe$' "$requests") -eq 1 ]] || fail "expected one download: $(cat "$requests")"

shopt -s nullglob
downloads=("$TMPDIR"/korvix-update-"$first_pid"-*/update.exe)
[[ ${#downloads[@]} -eq 1 ]] || fail "expected one downloaded file: $(ls -R "$TMPDIR")"
[[ "${downloads[0]}" =~ korvix-update-$first_pid-[0-9]+/update.exe$ ]] || fail "unexpected file name ${downloads[0]}"
cmp -s "${downloads[0]}" "$site/u/setup.exe" || fail "the downloaded file differs from the published one"
[[ "$(stat -c %a "${downloads[0]}")" == 700 ]] || fail "the file's mode is $(stat -c %a "${downloads[0]}")"
[[ "$(stat -c %a "$(dirname "${downloads[0]}")")" == 700 ]] || fail "the folder is open to others"

# ---- A wrong digest: nothing runs, the program stays ----
rm -f "$marker"
# Another first character: the last ones may stand for padding bits and change nothing.
[[ ${digest:0:1} == A ]] && wrong=B${digest:1} || wrong=A${digest:1}
publish "$wrong"
"$app/korvix" >>"$log" 2>&1 &
pid=$!
wait_for 10 has_window "Workspace 1" || fail "the window did not open again"
wait_for 30 downloads_made 2 || fail "the second download did not happen"
sleep 2
exited && fail "the program quit although the digest did not match"
[[ ! -e "$marker" ]] || fail "a setup ran although its digest did not match"
folders=("$TMPDIR"/korvix-update-"$pid"-*)
[[ ${#folders[@]} -eq 1 ]] || fail "expected one download folder for the second run"
[[ -z "$(ls -A "${folders[0]}")" ]] || fail "the file that failed its check is still there"
kill -TERM "$pid"
wait_exit "SIGTERM"
echo "PASS"
