#!/bin/bash
# The test runners' relay (tools/relay.sh) passes on every byte a run writes, as it comes, in any
# locale: bytes that are not UTF-8 at the end of a run with no line end (a Windows program's
# message in its code page) among them. CR LF becomes LF, a lone CR stays, also where a pipe's
# read ends between the two. Lines reach a reader of both outputs whole, and an unfinished line of
# a run that goes on comes after a moment. `printed` is false only when nothing at all came, on
# either output; the standard error's copy holds the same bytes; and a process that the command
# leaves running with the pipes does not hold the runner.
#
# usage: relay_test.sh RELAY-SH
set -u

relay=$1
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$tmp"' EXIT
failures=0
failed() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# shellcheck source=../../tools/relay.sh
source "$relay"

# same NAME GOT WANT: the files hold the same bytes.
same() {
    cmp -s "$2" "$3" || failed "$1: got $(od -An -c "$2" | head -c 300 | tr -s ' \n' ' '), wanted $(od -An -c "$3" | head -c 300 | tr -s ' \n' ' ')"
}

# Byte cases: what the command writes on one output, what the relay passes on. The command writes
# its parts with a pause between them, so each comes in a read of its own.
cases=(
    # name | parts, printf formats | what passes
    "code page tail, no line end|starting\n|\x82\x8a|starting\n\x82\x8a"
    "code page text|D\xe9j\xe0 vu \x81\xff\n|caf\xe9|D\xe9j\xe0 vu \x81\xff\ncaf\xe9"
    "UTF-8 and a broken sequence|\xc3\xa9\xe2\x9c|\x93 \xe2\x82\n|\xc3\xa9\xe2\x9c\x93 \xe2\x82\n"
    "CR LF within a read|one\r\ntwo\r\n|three|one\ntwo\nthree"
    "CR LF split between reads|one\r|\ntwo\r|\n|one\ntwo\n"
    "a lone CR stays|50%%\r|100%%\rdone\r|50%%\r100%%\rdone\r"
    "NUL bytes|a\0b|\0|a\0b\0"
)
for locale in C.UTF-8 C; do
    for c in "${cases[@]}"; do
        IFS='|' read -r -a f <<<"$c"
        name=${f[0]} want=${f[-1]}
        parts=("${f[@]:1:${#f[@]}-2}")
        printf "$want" >"$tmp/want"
        script=""
        for p in "${parts[@]}"; do script+="printf '$p'; sleep 0.1; "; done
        LC_ALL=$locale run_relayed bash -c "$script" >"$tmp/out" 2>"$tmp/err-out"
        same "$name ($locale, standard output)" "$tmp/out" "$tmp/want"
        rm -f "$tmp/copy"
        LC_ALL=$locale run_relayed -e "$tmp/copy" bash -c "{ $script } >&2" >"$tmp/out" 2>"$tmp/err"
        same "$name ($locale, standard error)" "$tmp/err" "$tmp/want"
        same "$name ($locale, the copy of standard error)" "$tmp/copy" "$tmp/want"
        [[ ! -s "$tmp/out" ]] || failed "$name ($locale): standard output got what went to standard error"
    done
done

# The two outputs reach one reader, as ctest reads a test: a line written in parts, with a pause
# between them (Wine's cmd writes a line's text and its line end apart), comes whole, not with a
# line of the other output inside it.
run_relayed bash -c 'printf to-stderr >&2; sleep 0.2; printf to-stdout; sleep 0.2; printf "\r\n" >&2; printf "\r\n"' \
    >"$tmp/merged" 2>&1
sort "$tmp/merged" >"$tmp/out"
printf 'to-stderr\nto-stdout\n' >"$tmp/want"
same "lines written in parts to both outputs" "$tmp/out" "$tmp/want"

# An unfinished line of a run that goes on comes all the same, a moment later: a run that its time
# limit ends shows it.
(run_relayed bash -c 'printf "waiting for the server"; sleep 8' >"$tmp/out") &
for _ in $(seq 1 60); do
    [[ "$(cat "$tmp/out")" == "waiting for the server" ]] && break
    sleep 0.1
done
[[ "$(cat "$tmp/out")" == "waiting for the server" ]] ||
    failed "an unfinished line of a run that goes on did not come (got: $(cat "$tmp/out"))"
wait

# A large run, of long lines with CR LF, comes through whole.
head -c 12000000 /dev/urandom | base64 -w 200 | sed 's/$/\r/' >"$tmp/big"
run_relayed cat "$tmp/big" >"$tmp/out"
tr -d '\r' <"$tmp/big" >"$tmp/want"
same "12 MB of CR LF lines" "$tmp/out" "$tmp/want"

# printed and status: false only when nothing came on either output.
while IFS='|' read -r name command want_status want_printed; do
    run_relayed bash -c "$command" >/dev/null 2>&1
    [[ "$status" == "$want_status" && "$printed" == "$want_printed" ]] ||
        failed "$name: status $status, printed $printed; wanted $want_status, $want_printed"
done <<'CASES'
nothing at all|exit 4|4|false
standard error only|echo oops >&2; exit 4|4|true
standard output only|echo fine|0|true
a byte without a line end|printf x; exit 1|1|true
a code page byte, no line end|printf '\xe9'; exit 1|1|true
a code page byte on standard error|printf '\x81' >&2; exit 1|1|true
CASES

# A process that the command started and left running keeps both pipes: the runner still ends
# with the command, and passes on what came before.
start=$SECONDS
run_relayed bash -c 'sleep 60 & echo $! >"$1"; echo started; echo on-err >&2' - "$tmp/left" >"$tmp/out" 2>"$tmp/err"
((SECONDS - start < 30)) || failed "the runner waited for a process the command left running"
grep -qx started "$tmp/out" || failed "what the command wrote before it ended was lost (got: $(cat "$tmp/out"))"
grep -qx on-err "$tmp/err" || failed "what the command wrote to standard error was lost (got: $(cat "$tmp/err"))"
kill "$(cat "$tmp/left")" 2>/dev/null

[[ $failures -eq 0 ]] && echo "relay: all cases passed"
exit "$failures"
