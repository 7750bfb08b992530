#!/bin/sh
# Builds the Qt libraries the Windows program needs (Core, Gui, Widgets, Concurrent, Test and the
# Windows platform plugin) from Debian's qt6-base source with the MinGW-w64 cross compilers, into
# a cache outside the clone. Debian ships no Qt for MinGW; its host tools (moc, rcc, uic from
# qt6-base-dev-tools) do the generation steps. A finished prefix is reused.
#
# usage: build-qt.sh [--prefix | --version | --source-version | --archive-name]
#   without an option: makes the cache hold a finished Qt, from KORVIX_QT_ARCHIVE when that is set,
#   else by building it (unless the cache holds one already)
#   --prefix, --version, --source-version: print the install prefix, Qt's version, or the Debian
#   source package's version the cached build came from, and build nothing
#   --archive-name: print the file name of the one prebuilt archive this script accepts
#
#   KORVIX_CACHE       cache folder (default ~/.cache/korvix; build-cache/korvix in the clone when
#                      HOME is unset or names no folder, as a package builder's HOME does)
#   QT_BUILD_JOBS      parallel compile jobs (default: number of processors)
#   KORVIX_QT_ARCHIVE  a prebuilt Qt to unpack instead of building: this script's own output for
#                      the qt6-base source pinned below, packed as one folder qt6-<version>-mingw/
#                      in a .tar.xz, with its SHA-256 in the file ARCHIVE.sha256 beside it. It is
#                      used only when its SHA-256 matches both that file and the digest pinned
#                      below and it records the pinned Qt and Debian source versions. Anything else
#                      is an error: whoever names an archive wants the prebuilt Qt, and a silent
#                      build from source instead would take 40 minutes to hours.
set -eu

QT_VERSION=6.4.2
# The prebuilt archive accepted in KORVIX_QT_ARCHIVE: what this script built from Debian's qt6-base
# of this version, and the SHA-256 of that archive. A new archive is a new pin here.
QT_ARCHIVE_SOURCE=6.4.2+dfsg-10
QT_ARCHIVE_SHA256=e9b562b4830b4c82f10f68fce9e0d8f1dc1a50bd39e7738b3e81c1effcc48b95
QT_ARCHIVE_NAME=qt6-$QT_ARCHIVE_SOURCE-mingw-x86_64.tar.xz
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${KORVIX_CACHE:-}" ]; then
    cache=$KORVIX_CACHE
elif [ -n "${HOME:-}" ] && [ -d "$HOME" ]; then
    cache=$HOME/.cache/korvix
else
    # A build makes no home folder.
    cache=$(cd "$here/../.." && pwd)/build-cache/korvix
fi
prefix=$cache/qt6-$QT_VERSION-mingw
stamp=$prefix/.korvix-qt-complete
work=$cache/qt6-$QT_VERSION-mingw-work
jobs=${QT_BUILD_JOBS:-$(nproc)}

case ${1:-} in
--prefix) echo "$prefix"; exit 0 ;;
--version) echo "$QT_VERSION"; exit 0 ;;
--source-version)
    [ -f "$prefix/.korvix-qt-source" ] || { echo "build-qt.sh: no Qt was built in $prefix" >&2; exit 1; }
    cat "$prefix/.korvix-qt-source"
    exit 0 ;;
--archive-name) echo "$QT_ARCHIVE_NAME"; exit 0 ;;
"") ;;
*) echo "usage: build-qt.sh [--prefix | --version | --source-version | --archive-name]" >&2; exit 2 ;;
esac

archive=${KORVIX_QT_ARCHIVE:-}
archive_error() { printf 'build-qt.sh: refusing the Qt archive %s: %s\n' "$archive" "$*" >&2; exit 1; }

# check_digest FILE: FILE's SHA-256 must be the one written beside the named archive and the pinned one.
check_digest() {
    [ -f "$archive.sha256" ] || archive_error "there is no $archive.sha256 beside it"
    beside=$(sed -n '1s/^\([0-9a-fA-F]*\).*/\1/p' "$archive.sha256" | tr 'A-F' 'a-f')
    actual=$(sha256sum <"$1" | cut -d' ' -f1)
    [ "$actual" = "$beside" ] || archive_error "its SHA-256 is $actual, $archive.sha256 says '$beside'"
    [ "$actual" = "$QT_ARCHIVE_SHA256" ] ||
        archive_error "its SHA-256 $actual is not the pinned $QT_ARCHIVE_SHA256 ($QT_ARCHIVE_NAME)"
}

# unpack_archive: unpacks the archive into a folder beside the prefix, checks what came out and
# only then moves the Qt folder into place, so the prefix is either absent or whole.
unpack_archive() {
    top=qt6-$QT_VERSION-mingw
    mkdir -p "$cache"
    tmp=$(mktemp -d "$cache/.$top-unpack.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    trap 'exit 1' HUP INT TERM
    # The copy is what is checked and unpacked: the named file may change meanwhile.
    cp "$archive" "$tmp/qt.tar.xz"
    check_digest "$tmp/qt.tar.xz"
    tar -tvJf "$tmp/qt.tar.xz" >"$tmp/long" || archive_error "tar cannot list it"
    tar -tJf "$tmp/qt.tar.xz" >"$tmp/names" || archive_error "tar cannot list it"
    # Plain files and folders only: a link could point anywhere once unpacked.
    if cut -c1 "$tmp/long" | grep -qv '^[-d]$'; then
        archive_error "it holds links or special files: $(grep -v '^[-d]' "$tmp/long" | head -n 1)"
    fi
    # Every member inside the one folder, by a relative path without "..". GNU tar prints unusual
    # characters escaped, so a name with a newline cannot pass as two.
    bad=$(grep -Ev "^$top(/|\$)" "$tmp/names" | head -n 1)
    [ -z "$bad" ] || archive_error "it holds $bad, outside the one folder $top/"
    bad=$(grep -E '(^|/)\.\.(/|$)|\\' "$tmp/names" | head -n 1)
    [ -z "$bad" ] || archive_error "it holds the member name $bad"
    mkdir "$tmp/out"
    tar -xJf "$tmp/qt.tar.xz" -C "$tmp/out" --no-same-owner --no-same-permissions ||
        archive_error "tar cannot unpack it"
    [ "$(ls -A "$tmp/out")" = "$top" ] || archive_error "it does not unpack to the one folder $top/"
    qt=$tmp/out/$top
    [ -f "$qt/.korvix-qt-complete" ] || archive_error "it holds no finished build (.korvix-qt-complete)"
    [ "$(cat "$qt/.korvix-qt-source" 2>/dev/null)" = "$QT_ARCHIVE_SOURCE" ] ||
        archive_error "it was built from qt6-base '$(cat "$qt/.korvix-qt-source" 2>/dev/null)', not $QT_ARCHIVE_SOURCE"
    grep -qx "set(PACKAGE_VERSION \"$QT_VERSION\")" "$qt/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake" 2>/dev/null ||
        archive_error "its Qt CMake package is not version $QT_VERSION"
    grep -qx "#define QT_VERSION_STR \"$QT_VERSION\"" "$qt/include/QtCore/qconfig.h" 2>/dev/null ||
        archive_error "its Qt headers are not version $QT_VERSION"
    for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Concurrent.dll \
             plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll; do
        [ -f "$qt/$f" ] || archive_error "it lacks $f"
    done
    echo "$QT_ARCHIVE_SHA256  $(basename "$archive")" >"$qt/.korvix-qt-archive"
    # A prefix without the finished stamp is what an interrupted build left.
    rm -rf "$prefix"
    mv "$qt" "$prefix"
}

case $QT_ARCHIVE_SOURCE in
"$QT_VERSION"[+~-]*) ;;
*) echo "build-qt.sh: the pinned archive's source $QT_ARCHIVE_SOURCE is not Qt $QT_VERSION" >&2; exit 1 ;;
esac

if [ -n "$archive" ]; then
    [ -f "$archive" ] || archive_error "there is no such file"
    # Checked even when the cache is already whole: a wrong archive named is a mistake to show.
    check_digest "$archive"
fi

if [ -f "$stamp" ]; then
    echo "Qt $QT_VERSION for MinGW: $prefix (cached)"
    exit 0
fi

if [ -n "$archive" ]; then
    start=$(date +%s)
    unpack_archive
    echo "Qt $QT_VERSION for MinGW: $prefix (from $(basename "$archive"), $(($(date +%s) - start)) s)"
    exit 0
fi

start=$(date +%s)
mkdir -p "$work"

# Debian's source package (tools/windows/debian-source.sh).
. "$here/debian-source.sh"
if [ ! -f "$work/.unpacked" ]; then
    dsc=$(debian_source "$work" qt6-base)
    case $(basename "$dsc") in
    qt6-base_$QT_VERSION*) ;;
    *) echo "Debian's qt6-base source is not version $QT_VERSION: $dsc" >&2; exit 1 ;;
    esac
    rm -rf "$work/qtbase-everywhere-src-$QT_VERSION"
    # Debian's patches are applied: this is the source Debian builds its own Qt from.
    dpkg-source --no-check -x "$dsc" "$work/qtbase-everywhere-src-$QT_VERSION"
    touch "$work/.unpacked"
fi
src_dir=$work/qtbase-everywhere-src-$QT_VERSION

# Debian's "+dfsg" tarball leaves out src/3rdparty/wintab, so tablet events are off. OpenGL stays
# on (opengl32 comes with Windows): the 6.4 Windows platform plugin does not compile without it.
# Third-party libraries are Qt's bundled copies, as nothing of them exists for MinGW here.
cmake -S "$src_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/qt-mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_tabletevent=OFF \
    -DINPUT_opengl=desktop \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_libjpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF
cmake --build "$work/build" -j "$jobs"
cmake --install "$work/build"

# The source package's version, for the licence note of the program's folder.
dsc=$(find "$work" -name "qt6-base_$QT_VERSION*.dsc" | head -n 1)
if [ -n "$dsc" ]; then sed -n 's/^Version: //p' "$dsc"; else echo "$QT_VERSION"; fi > "$prefix/.korvix-qt-source"
end=$(date +%s)
echo "built in $((end - start)) s with $jobs jobs" > "$stamp"
# The build tree is large and not needed once installed; the downloaded source stays for a rebuild.
rm -rf "$work/build" "$src_dir" "$work/.unpacked"
echo "Qt $QT_VERSION for MinGW: $prefix (built in $((end - start)) s)"
