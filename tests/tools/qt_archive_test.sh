#!/bin/sh
# build-qt.sh unpacks a prebuilt Qt only when it is the pinned one. An archive with a matching
# .sha256 beside it but another digest, a wrong or missing .sha256, or a missing file is refused
# with a reason, never built from source instead, and the cache keeps what it had.
#
# usage: qt_archive_test.sh BUILD-QT-SCRIPT
set -eu

script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
top=qt6-$("$script" --version)-mingw
failures=0

# What looks like a finished Qt, packed as the real archive is, with its digest beside it.
mkdir -p "$tmp/src/$top"
touch "$tmp/src/$top/.korvix-qt-complete"
"$script" --archive-name | sed 's/^qt6-\(.*\)-mingw-x86_64\.tar\.xz$/\1/' >"$tmp/src/$top/.korvix-qt-source"
tar -cJf "$tmp/swapped.tar.xz" -C "$tmp/src" "$top"
sha256sum "$tmp/swapped.tar.xz" | sed 's|  .*/|  |' >"$tmp/swapped.tar.xz.sha256"
cp "$tmp/swapped.tar.xz" "$tmp/wrong.tar.xz"
echo "0000000000000000000000000000000000000000000000000000000000000000  wrong.tar.xz" >"$tmp/wrong.tar.xz.sha256"
cp "$tmp/swapped.tar.xz" "$tmp/bare.tar.xz"

# refused CASE ARCHIVE REASON CACHE: the script fails, says REASON, and leaves CACHE's Qt as it was.
refused() {
    before=$(ls -A "$4/$top" 2>/dev/null || true)
    if KORVIX_CACHE=$4 KORVIX_QT_ARCHIVE=$2 QT_BUILD_JOBS=1 "$script" >"$tmp/out" 2>&1; then
        echo "FAIL $1: accepted"; failures=$((failures + 1)); return
    fi
    if ! grep -q "refusing the Qt archive .*$3" "$tmp/out"; then
        echo "FAIL $1: not refused for '$3':"; cat "$tmp/out"; failures=$((failures + 1)); return
    fi
    if [ "$(ls -A "$4/$top" 2>/dev/null || true)" != "$before" ]; then
        echo "FAIL $1: the cache changed"; failures=$((failures + 1)); return
    fi
    echo "ok   $1"
}

refused "another archive with its own digest" "$tmp/swapped.tar.xz" "is not the pinned" "$tmp/cache"
refused "a digest beside it that does not match" "$tmp/wrong.tar.xz" "says '0000" "$tmp/cache"
refused "no digest beside it" "$tmp/bare.tar.xz" "there is no .*sha256 beside it" "$tmp/cache"
refused "no such file" "$tmp/missing.tar.xz" "there is no such file" "$tmp/cache"
# A whole cache does not hide a wrong archive, and keeps its Qt.
mkdir -p "$tmp/whole/$top"
touch "$tmp/whole/$top/.korvix-qt-complete" "$tmp/whole/$top/kept"
refused "a whole cache and another archive" "$tmp/swapped.tar.xz" "is not the pinned" "$tmp/whole"
[ ! -e "$tmp/cache/$top" ] || { echo "FAIL a refused archive left a Qt in the cache"; failures=$((failures + 1)); }

[ "$failures" = 0 ]
