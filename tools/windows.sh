#!/usr/bin/env bash
# Cross-builds Korvelin for Windows x64 with mingw-w64 and writes the portable zip:
#   out/Korvelin-<version>-windows-x64.zip
# Qt and PortAudio for Windows come from tools/windows-abhaengigkeiten.sh (built once per machine
# and cached). korvelin-auswertung is built without its SVG plots: Debian's archive as reachable
# here serves no qt6-svg source to cross-build Qt Svg from. With --tests the unit tests are built
# as well, for tools/windows-test.sh.
# Usage: tools/windows.sh [--tests]
set -eu
cd "$(dirname "$0")/.."
voreinstellung=windows
[ "${1:-}" = "--tests" ] && voreinstellung=windows-tests
ziel=x86_64-w64-mingw32

tools/pakete.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev dpkg-dev zip wine wine64

abhaengigkeiten=$(tools/windows-abhaengigkeiten.sh alles)
qt=$(echo "$abhaengigkeiten" | grep '/qt-')
portaudio=$(echo "$abhaengigkeiten" | grep '/portaudio-')
cache=$(dirname "$qt")
[ -d "$qt" ] && [ -d "$portaudio" ] || {
    echo "Qt or PortAudio for Windows missing: $abhaengigkeiten" >&2
    exit 1
}

echo "== Build for Windows (mingw-w64, warnings as errors)"
mkdir -p build-windows
# The preset takes the cross toolchain, Qt and PortAudio for Windows from these.
KORVELIN_WINDOWS_TOOLCHAIN=$cache/toolchain-$ziel.cmake KORVELIN_WINDOWS_QT=$qt \
    KORVELIN_WINDOWS_PORTAUDIO=$portaudio cmake --preset "$voreinstellung" \
    >build-windows/konfiguration.log 2>&1 || {
    cat build-windows/konfiguration.log >&2
    exit 1
}
cmake --build build-windows -j "${KORVELIN_WINDOWS_JOBS:-$(nproc)}"

# The DLLs a program of this build needs beside it: Qt's and the compiler's run-time libraries.
laufzeit_dlls() {
    local dll
    for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll; do echo "$qt/bin/$dll"; done
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
        $ziel-g++-posix -print-file-name=$dll
    done
    echo "/usr/$ziel/lib/libwinpthread-1.dll"
}

version=$(sed -n 's/^project(korvelin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Korvelin-$version-windows-x64
rm -rf "out/$name" "out/$name.zip"
mkdir -p "out/$name/platforms" "out/$name/styles" "out/$name/imageformats"
cp build-windows/korvelin.exe build-windows/auswertung/korvelin-auswertung.exe \
    build-windows/pruefung/korvelin-pruefung.exe "out/$name/"
laufzeit_dlls | while read -r dll; do cp "$dll" "out/$name/"; done
cp "$qt/plugins/platforms/qwindows.dll" "out/$name/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "out/$name/styles/"
# The emblem of the setup window is a GIF.
cp "$qt/plugins/imageformats/qgif.dll" "out/$name/imageformats/"
find "out/$name" -name "*.exe" -o -name "*.dll" | xargs $ziel-strip
tools/liesmich.sh "$version" >"out/$name/LIESMICH.txt"
# Qt is used under the LGPL as the DLLs beside the program, which a user may replace.
cp /usr/share/doc/qt6-base-dev/copyright "out/$name/Qt-Lizenz.txt"
(cd out && zip -q -r -X "$name.zip" "$name")
echo "out/$name.zip"
