#!/bin/sh
# Builds the Windows build's libraries once into OUT (usually build-windows/deps): GoogleTest from the
# source that Debian's googletest package ships, utf8proc and RE2 from Debian's source packages.
# Everything is compiled with the project's MinGW-w64 toolchain file and installed under OUT/prefix;
# a dependency whose install stamp is there is not built again.
#
# The source packages come through a private source list and list folder, so the machine's own apt
# configuration and lists stay as they are.
#
# usage: tools/windows/deps.sh OUT [JOBS]
set -eu

out=${1:?usage: deps.sh OUT [JOBS]}
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

mkdir -p "$out"
out=$(cd "$out" && pwd)
prefix="$out/prefix"
mkdir -p "$prefix" "$out/src" "$out/build"

# Debian's archive, read as source packages only.
apt_src() {
    apt_dir="$out/apt"
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    if [ ! -f "$apt_dir/sources/debian.sources" ]; then
        [ -f /etc/apt/sources.list.d/debian.sources ] || {
            echo "deps.sh: /etc/apt/sources.list.d/debian.sources is missing" >&2; exit 1; }
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt_dir/sources/debian.sources"
    fi
    set -- -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources" \
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
        -o Debug::NoLocking=1 "$@"
    apt-get "$@"
}

lists_ready=""
fetch_source() {  # NAME: unpacks the current Debian source of NAME into src/NAME, echoes that folder
    name=$1
    if [ ! -d "$out/src/$name" ]; then
        if [ -z "$lists_ready" ]; then
            apt_src update >&2
            lists_ready=1
        fi
        rm -rf "$out/src/$name.fetch"
        mkdir -p "$out/src/$name.fetch"
        (cd "$out/src/$name.fetch" && apt_src source --download-only "$name" >&2 &&
            dpkg-source --no-check -x ./*.dsc "$name" >&2)
        mv "$out/src/$name.fetch/$name" "$out/src/$name"
        rm -rf "$out/src/$name.fetch"
    fi
    echo "$out/src/$name"
}

cmake_dep() {  # NAME SOURCE [CMAKE OPTIONS...]: configure, build, install into the prefix
    name=$1 source=$2
    shift 2
    cmake -S "$source" -B "$out/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$out/build/$name" -j "$jobs"
    cmake --install "$out/build/$name" >/dev/null
}

# Each stamp names what was built; another version or recipe builds it again.
built() { [ -f "$prefix/.built-$1" ] && [ "$(cat "$prefix/.built-$1")" = "$2" ]; }
mark() { echo "$2" >"$prefix/.built-$1"; }

gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if ! built googletest "$gtest_version"; then
    echo "deps.sh: GoogleTest $gtest_version from /usr/src/googletest"
    cmake_dep googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    mark googletest "$gtest_version"
fi

for name in utf8proc re2; do
    if ! built "$name" 1; then
        source=$(fetch_source "$name")
        echo "deps.sh: $name $(dpkg-parsechangelog -l "$source/debian/changelog" -S Version) from Debian's source package"
        case $name in
        utf8proc) cmake_dep utf8proc "$source" -DUTF8PROC_INSTALL=ON -DUTF8PROC_ENABLE_TESTING=OFF ;;
        re2)
            # Debian's tarball leaves out the generated tables; they are made again from the
            # Unicode data that Debian ships (package unicode-data), as Debian's own build does.
            make -s -C "$source" REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc
            cmake_dep re2 "$source" -DRE2_BUILD_TESTING=OFF ;;
        esac
        mark "$name" 1
    fi
done
