#!/bin/sh
# Builds the Windows build's libraries once into OUT (usually build-windows/deps): GoogleTest from the
# source that Debian's googletest package ships, utf8proc and RE2 from Debian's source packages.
# Everything is compiled with the project's MinGW-w64 toolchain file and installed under OUT/prefix;
# a dependency whose install stamp is there is not built again.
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

. "$here/debian-source.sh"

fetch_source() {  # NAME: unpacks the current Debian source of NAME into src/NAME, echoes that folder
    name=$1
    if [ ! -d "$out/src/$name" ]; then
        # A source unpacked afresh is Debian's current one, not an earlier download of it.
        rm -f "$out/src/download/${name}_"*
        dsc=$(debian_source "$out/src" "$name")
        dpkg-source --no-check -x "$dsc" "$out/src/$name.unpack" >&2
        mv "$out/src/$name.unpack" "$out/src/$name"
    fi
    echo "$out/src/$name"
}

cmake_dep() {  # NAME SOURCE [CMAKE OPTIONS...]: configure, build, install into the prefix
    name=$1 source=$2
    shift 2
    # From an empty build folder: an unpacked source keeps its files' old times, which would leave
    # the objects of the version before looking newer than it.
    rm -rf "$out/build/$name"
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

# A source is fetched once into src/NAME and its stamp holds the source package's version and the
# recipe; removing src/NAME takes Debian's current source, and a new version there builds again.
for name in utf8proc re2; do
    source=$(fetch_source "$name")
    version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
    case $name in
    utf8proc)
        options="-DUTF8PROC_INSTALL=ON -DUTF8PROC_ENABLE_TESTING=OFF"
        recipe=$options ;;
    re2)
        options="-DRE2_BUILD_TESTING=OFF"
        # The tables are made from the Unicode data, so its version is part of what is built.
        recipe="$options, tables from unicode-data $(dpkg-query -W -f='${Version}' unicode-data)" ;;
    esac
    if ! built "$name" "$version; $recipe"; then
        echo "deps.sh: $name $version from Debian's source package"
        rm -f "$prefix/.built-$name"
        case $name in
        utf8proc) cmake_dep utf8proc "$source" $options ;;
        re2)
            # Debian's tarball leaves out the generated tables; they are made again from the
            # Unicode data that Debian ships (package unicode-data), as Debian's own build does;
            # every build makes them anew, as make does not see that data change.
            tables="re2/perl_groups.cc re2/unicode_casefold.cc re2/unicode_groups.cc"
            (cd "$source" && rm -f $tables)
            make -s -C "$source" REBUILD_TABLES=1 $tables
            cmake_dep re2 "$source" $options ;;
        esac
        mark "$name" "$version; $recipe"
    fi
done
