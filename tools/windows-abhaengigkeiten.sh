#!/usr/bin/env bash
# Builds Qt and PortAudio for Windows x64 (mingw-w64) from Debian's own source packages, once per
# machine: the results are kept under $KORVELIN_WINDOWS_CACHE (default /var/cache/korvelin-windows),
# one folder per version and options. Each build runs in a temporary folder that is renamed into
# the cache only when complete, so an interrupted build leaves nothing half-made behind and the
# next call starts it again.
# Usage: tools/windows-abhaengigkeiten.sh [qt|portaudio|alles]   (prints the install folders)
# Environment: KORVELIN_WINDOWS_JOBS (parallel jobs, default 10), KORVELIN_WINDOWS_CACHE.
set -eu
cd "$(dirname "$0")/.."
was=${1:-alles}
cache=${KORVELIN_WINDOWS_CACHE:-/var/cache/korvelin-windows}
jobs=${KORVELIN_WINDOWS_JOBS:-10}
ziel=x86_64-w64-mingw32

tools/pakete.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    mingw-w64-x86-64-dev dpkg-dev perl python3 >&2

mkdir -p "$cache"
# One build at a time: a second test run on the machine waits for the first one's Qt and then
# finds it in the cache instead of building it again.
exec 9>"$cache/.sperre"
flock 9
# What an interrupted build left behind (a build in progress is younger than this).
find "$cache" -maxdepth 1 -name '.bau-*' -mmin +240 -exec rm -rf {} + 2>/dev/null || true

# The version of a Debian binary package that is installed here (the host Qt must match the cross Qt).
installiert() { dpkg-query -W -f='${Version}' "$1"; }

# Fetches a Debian source package into $2 with a source list of our own, so the system's apt
# configuration and state stay untouched.
quelle_holen() {
    local paket=$1 ordner=$2 apt_dir=$2/.apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
    local suite
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security $suite-security main
EOF
    local optionen=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State=$apt_dir" -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir"
        -o "Dir::Cache::Archives=$apt_dir/archives" -o APT::Sandbox::User=root -q)
    apt-get "${optionen[@]}" update >&2
    (cd "$ordner" && apt-get "${optionen[@]}" source "$paket" >&2)
}

# The cross toolchain for CMake; kept in the cache because Qt's installed files name it.
toolchain=$cache/toolchain-$ziel.cmake
toolchain_schreiben() {
    local datei=$toolchain.$$
    cat >"$datei" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $ziel-gcc-posix)
set(CMAKE_CXX_COMPILER $ziel-g++-posix)
set(CMAKE_RC_COMPILER $ziel-windres)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/$ziel)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
EOF
    mv "$datei" "$toolchain"
}
toolchain_schreiben

qt_bauen() {
    local version optionen schluessel fertig
    version=$(installiert qt6-base-dev)
    optionen=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF
        -DQT_BUILD_TESTS=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dynamicgl=OFF
        -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF
        -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_system_zlib=OFF
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
        -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
        -DFEATURE_icu=OFF)
    schluessel=qt-$version-$ziel-$(echo "${optionen[*]}" | sha1sum | cut -c1-10)
    fertig=$cache/$schluessel
    if [ -f "$fertig/.fertig" ]; then
        echo "$fertig"
        return
    fi
    echo "Building Qt $version for $ziel into $fertig (about 12 min on 15 cores, an hour on 2)" >&2
    local tmp
    tmp=$(mktemp -d "$cache/.bau-qt-XXXXXX")
    quelle_holen "qt6-base=$version" "$tmp"
    local src
    src=$(find "$tmp" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
    # Qt's installed CMake files are relocatable: installed into the temporary folder, then moved.
    cmake -S "$src" -B "$tmp/bau" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$tmp/prefix" \
        "${optionen[@]}" >"$tmp/configure.log" 2>&1 || {
        tail -40 "$tmp/configure.log" >&2
        exit 1
    }
    nice -n 10 cmake --build "$tmp/bau" -j "$jobs" >"$tmp/bau.log" 2>&1 || {
        tail -40 "$tmp/bau.log" >&2
        exit 1
    }
    cmake --install "$tmp/bau" >"$tmp/install.log" 2>&1
    touch "$tmp/prefix/.fertig"
    rm -rf "$fertig"
    mv "$tmp/prefix" "$fertig"
    rm -rf "$tmp"
    echo "$fertig"
}

portaudio_bauen() {
    local version schluessel fertig
    version=$(installiert portaudio19-dev)
    schluessel=portaudio-$version-$ziel-wmme-wasapi-directx
    fertig=$cache/$schluessel
    if [ -f "$fertig/.fertig" ]; then
        echo "$fertig"
        return
    fi
    echo "Building PortAudio $version for $ziel into $fertig" >&2
    local tmp
    tmp=$(mktemp -d "$cache/.bau-portaudio-XXXXXX")
    quelle_holen "portaudio19=$version" "$tmp"
    local src
    src=$(find "$tmp" -maxdepth 1 -type d -name 'portaudio19-*' | head -1)
    portaudio_anpassen "$src"
    (cd "$src" && ./configure --host=$ziel --prefix="$fertig" --with-winapi=wmme,wasapi,directx \
        --disable-shared --enable-static CC=$ziel-gcc-posix CXX=$ziel-g++-posix \
        CFLAGS="-g -O2 -I$src/mingw-schreibweisen -DNTDDI_VERSION=0x0A000000" \
        >"$tmp/configure.log" 2>&1) || {
        tail -40 "$tmp/configure.log" >&2
        exit 1
    }
    (cd "$src" && nice -n 10 make -j "$jobs" >"$tmp/bau.log" 2>&1 &&
        make install DESTDIR="$tmp/staging" >"$tmp/install.log" 2>&1) || {
        tail -40 "$tmp/bau.log" >&2
        exit 1
    }
    touch "$tmp/staging$fertig/.fertig"
    rm -rf "$fertig"
    mv "$tmp/staging$fertig" "$fertig"
    rm -rf "$tmp"
    echo "$fertig"
}

# PortAudio's WASAPI host API brings copies of Windows headers that clash with mingw-w64's own:
# the build uses mingw-w64's and only maps the spellings it expects.
portaudio_anpassen() {
    local src=$1
    sed -i 's|-I\\$(top_srcdir)/src/hostapi/wasapi/mingw-include ||' "$src/configure"
    sed -i 's|^#if defined(_MSC_VER) && (_MSC_VER >= 1400)$|#if (defined(_MSC_VER) \&\& (_MSC_VER >= 1400)) \|\| defined(__MINGW64_VERSION_MAJOR)|' \
        "$src/src/hostapi/wasapi/pa_win_wasapi.c"
    mkdir -p "$src/mingw-schreibweisen"
    ln -sf /usr/share/mingw-w64/include/avrt.h "$src/mingw-schreibweisen/Avrt.h"
    ln -sf /usr/share/mingw-w64/include/audioclient.h "$src/mingw-schreibweisen/Audioclient.h"
    # mingw-w64 keeps the device property keys in a header of their own (same include guard).
    printf '#include <functiondiscoverykeys_devpkey.h>\n' \
        >"$src/mingw-schreibweisen/functiondiscoverykeys.h"
    ! grep -q mingw-include "$src/configure"
    grep -q '__MINGW64_VERSION_MAJOR' "$src/src/hostapi/wasapi/pa_win_wasapi.c"
}

case $was in
qt) qt_bauen ;;
portaudio) portaudio_bauen ;;
alles)
    qt_bauen
    portaudio_bauen
    ;;
*)
    echo "Usage: $0 [qt|portaudio|alles]" >&2
    exit 2
    ;;
esac
