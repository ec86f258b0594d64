#!/usr/bin/env bash
# Builds the Debian package korvelin_<version>_<arch>.deb in the source folder: the program,
# its menu entry and icons, a man page made from docs/Anleitung.md, the licence, and Depends
# found by dpkg-shlibdeps plus the fonts. Checks it with lintian and fails on any error.
# Usage: tools/paket.sh
set -eu
cd "$(dirname "$0")/.."
quelle=$PWD
tools/pakete.sh dpkg-dev lintian go-md2man

version=$(sed -n 's/^project(korvelin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
bau=build-paket
# The staging root lies where dpkg-shlibdeps expects a package's files.
steuer=$quelle/$bau/steuer
wurzel=$steuer/debian/korvelin
deb=korvelin_${version}_${arch}.deb

# Debian's hardening flags (fortified functions, full RELRO, bind now), as a Debian build has.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DKORVELIN_WERROR=ON -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=OFF -DKORVELIN_SANITIZE=OFF \
    -DKORVELIN_FUZZ=OFF >/dev/null
cmake --build "$bau" --target korvelin
rm -rf "$steuer"
DESTDIR=$wurzel cmake --install "$bau" >/dev/null
# As dh_strip does.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$wurzel/usr/bin/korvelin"

# The man page: the guide under a NAME and SYNOPSIS, its sections one level up.
doku=$wurzel/usr/share/doc/korvelin
mkdir -p "$wurzel/usr/share/man/man1" "$doku"
datum=$(date -u -d "@$(git log -1 --format=%ct 2>/dev/null || date +%s)" +%Y-%m-%d)
{
    printf 'korvelin 1 "%s" "Korvelin %s" "Korvelin"\n' "$datum" "$version"
    printf '========================================\n\n'
    printf '# NAME\n\nkorvelin - motorischer Sequenz-Tapping-Test\n\n'
    printf '# ÜBERSICHT\n\n**korvelin**\n\n'
    printf '# BESCHREIBUNG\n\n'
    sed -e '1{/^# /d}' -e 's/^## /# /' -e 's/^### /## /' docs/Anleitung.md
    printf '\n# SIEHE AUCH\n\n/usr/share/doc/korvelin/Anleitung.md\n'
} | go-md2man >"$wurzel/usr/share/man/man1/korvelin.1"
gzip -9n "$wurzel/usr/share/man/man1/korvelin.1"

install -m 644 docs/Anleitung.md "$doku/Anleitung.md"
# German words that lintian's English spelling list takes for typos.
install -D -m 644 /dev/stdin "$wurzel/usr/share/lintian/overrides/korvelin" <<EOF
korvelin: typo-in-manual-page Programm Program *
EOF
{
    printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
    printf 'Upstream-Name: Korvelin\n\nFiles: *\nCopyright: 2026 The Korvelin developers\n'
    printf 'License: Expat\n'
    sed -n '/^Permission/,$p' LICENSE | sed -e 's/^$/./' -e 's/^/ /'
} >"$doku/copyright"
{
    printf 'korvelin (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Version %s.\n\n' "$version"
    printf ' -- Korvelin <korvelin@example.org>  %s\n' "$(date -u -R -d "$datum")"
} | gzip -9n >"$doku/changelog.gz"

# Libraries the program links, as Debian packages with their minimum versions.
printf 'Source: korvelin\n\nPackage: korvelin\nArchitecture: any\n' >"$steuer/debian/control"
shlibs=$(cd "$steuer" && dpkg-shlibdeps -O "$wurzel/usr/bin/korvelin" | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }

mkdir -p "$wurzel/DEBIAN"
groesse=$(du -sk --exclude=DEBIAN "$wurzel" | cut -f1)
cat >"$wurzel/DEBIAN/control" <<EOF
Package: korvelin
Version: $version
Architecture: $arch
Maintainer: Korvelin <korvelin@example.org>
Installed-Size: $groesse
Depends: $shlibs, fonts-liberation2, fonts-dejavu-core
Recommends: libasound2-plugins
Section: science
Priority: optional
Homepage: https://example.org/korvelin
Description: motor sequence tapping test for sleep and memory laboratories
 Korvelin runs a timed motor-sequence tapping test with one participant:
 the experimenter enters the participant's name, the key sequence, the
 lengths of the test intervals and pauses and the number of trials; the
 participant types the sequence in a full-screen window, with tones at
 every switch and the whole system's input locked during pauses (X11).
 .
 The results (sequences typed, correct sequences and single errors per
 trial) and the time of every key are written as CSV files into the
 user's documents folder. The user interface is German.
EOF
(cd "$wurzel" && find usr -type f -exec md5sum {} +) >"$wurzel/DEBIAN/md5sums"
find "$wurzel" -type d -exec chmod 755 {} +
chmod 644 "$wurzel/DEBIAN/control" "$wurzel/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$wurzel" "$deb" >/dev/null
echo "== $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Installed-Size\|Version\):/\1:/p'
echo "== lintian"
# lintian exits non-zero on errors; warnings and information are shown but pass.
lintian --info --display-info "$deb" || { echo "lintian reports errors" >&2; exit 1; }
echo "== Package built: $quelle/$deb"
