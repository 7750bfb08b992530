#!/bin/sh
# Builds korvix.exe for Windows x86-64 against the Qt for MinGW that build-qt.sh makes, and gathers
# a folder a Windows user unpacks and runs: the program, the Qt libraries and plugins it loads, the
# compiler's run-time libraries and the licence texts, plus a zip of that folder.
#
# usage: tools/windows/build-program.sh OUT DEPS [JOBS]
#   OUT   the program's build folder (the folder and the zip land in OUT/dist)
#   DEPS  the Windows build's library folder that tools/windows/deps.sh fills (utf8proc, RE2)
set -eu

out=${1:?usage: build-program.sh OUT DEPS [JOBS]}
deps=${2:?usage: build-program.sh OUT DEPS [JOBS]}
jobs=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mingw=x86_64-w64-mingw32

QT_BUILD_JOBS=$jobs "$here/build-qt.sh"
qt=$("$here/build-qt.sh" --prefix)
"$here/deps.sh" "$deps" "$jobs"
deps=$(cd "$deps" && pwd)

mkdir -p "$out"
out=$(cd "$out" && pwd)
# The Qt libraries use the compiler's run time as DLLs, so the program does too (one libstdc++ in
# the process): the toolchain's static linking of programs is turned off here.
if [ ! -f "$out/build.ninja" ]; then
    cmake -S "$root" -B "$out" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_EXE_LINKER_FLAGS="" \
        -DCMAKE_FIND_ROOT_PATH="$qt" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DKORVIX_WINDOWS_DEPS="$deps/prefix" -DKORVIX_QT=ON -DBUILD_TESTING=OFF
fi
cmake --build "$out" -j "$jobs" --target korvix

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
name=korvix-$version-windows-x86_64
dist=$out/dist/$name
rm -rf "$out/dist"
mkdir -p "$dist/platforms" "$dist/styles" "$dist/licenses"

$mingw-strip -o "$dist/korvix.exe" "$out/src/ui/korvix.exe"
for lib in Core Gui Widgets Concurrent; do
    cp "$qt/bin/Qt6$lib.dll" "$dist/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
cp /usr/lib/gcc/$mingw/12-posix/libstdc++-6.dll /usr/lib/gcc/$mingw/12-posix/libgcc_s_seh-1.dll \
   /usr/$mingw/lib/libwinpthread-1.dll "$dist/"

# Symbol tables are of no use to a user.
for f in "$dist"/*.dll "$dist"/*/*.dll; do
    $mingw-strip --strip-unneeded "$f"
done

# Every library a file of the folder loads is in the folder or is part of Windows (Wine carries an
# implementation of each system library, so its list stands for Windows' here).
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
missing=""
for f in "$dist"/*.exe "$dist"/*.dll "$dist"/*/*.dll; do
    for dll in $($mingw-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        lower=$(echo "$dll" | tr 'A-Z' 'a-z')
        [ -n "$(find "$dist" -maxdepth 1 -iname "$dll")" ] && continue
        [ -f "$wine_dlls/$lower" ] && continue
        case $lower in api-ms-win-*) continue ;; esac
        missing="$missing $(basename "$f"):$dll"
    done
done
if [ -n "$missing" ]; then
    echo "build-program.sh: libraries the folder lacks:$missing" >&2
    exit 1
fi

# Licences: Qt (LGPL 3, built from Debian's qt6-base source), the compiler's run time, the font
# and the icons.
cp /usr/share/common-licenses/LGPL-3 "$dist/licenses/Qt-LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$dist/licenses/GPL-3.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$dist/licenses/gcc-runtime.txt" 2>/dev/null || true
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dist/licenses/mingw-w64.txt" 2>/dev/null || true
cp "$root/assets/fonts/OFL.txt" "$dist/licenses/GeistMono-OFL.txt"
cp "$root/assets/icons/LICENSE" "$dist/licenses/icons-LICENSE.txt"
cat > "$dist/licenses/README.txt" <<NOTE
korvix $version for Windows x86-64.

Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll, Qt6Concurrent.dll, platforms/qwindows.dll and
styles/qwindowsvistastyle.dll are Qt $("$here/build-qt.sh" --version), built unchanged from Debian's
source package qt6-base ($("$here/build-qt.sh" --source-version)) and used under the GNU Lesser General
Public License version 3 (Qt-LGPL-3.txt, GPL-3.txt). The source is Debian's:
apt-get source qt6-base=$("$here/build-qt.sh" --source-version)

libstdc++-6.dll, libgcc_s_seh-1.dll and libwinpthread-1.dll come with Debian's MinGW-w64
compilers (gcc-runtime.txt, mingw-w64.txt).
NOTE

(cd "$out/dist" && rm -f "$name.zip" && zip -qr "$name.zip" "$name")
echo "Windows program: $dist"
echo "Zip: $out/dist/$name.zip"
