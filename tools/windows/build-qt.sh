#!/bin/sh
# Builds the Qt libraries the Windows program needs (Core, Gui, Widgets, Concurrent, Test and the
# Windows platform plugin) from Debian's qt6-base source with the MinGW-w64 cross compilers, into
# a cache outside the clone. Debian ships no Qt for MinGW; its host tools (moc, rcc, uic from
# qt6-base-dev-tools) do the generation steps. A finished prefix is reused.
#
# usage: build-qt.sh [--prefix | --version | --source-version]
#   without an option: builds unless the cache holds a finished build
#   --prefix, --version, --source-version: print the install prefix, Qt's version, or the Debian
#   source package's version the cached build came from, and build nothing
#
#   KORVIX_CACHE   cache folder (default ~/.cache/korvix)
#   QT_BUILD_JOBS  parallel compile jobs (default: number of processors)
set -eu

QT_VERSION=6.4.2
here=$(cd "$(dirname "$0")" && pwd)
cache=${KORVIX_CACHE:-$HOME/.cache/korvix}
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
"") ;;
*) echo "usage: build-qt.sh [--prefix | --version | --source-version]" >&2; exit 2 ;;
esac

if [ -f "$stamp" ]; then
    echo "Qt $QT_VERSION for MinGW: $prefix (cached)"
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
