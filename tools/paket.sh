#!/usr/bin/env bash
# Builds the Debian package korvelin_<version>_<arch>.deb in the source folder: every program
# the build installs (korvelin, korvelin-auswertung, korvelin-pruefung), the menu entry and
# icons, the Korvelin session for the login screen (its launcher starts cage, recommended), a man page per program made from docs/Anleitung.md (and the program's --help), the
# licence, and Depends found by dpkg-shlibdeps over all programs plus the fonts.
# Checks it with lintian and fails on any error.
# Usage: tools/paket.sh
set -eu
cd "$(dirname "$0")/.."
quelle=$PWD
tools/pakete.sh dpkg-dev lintian go-md2man desktop-file-utils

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
    -DKORVELIN_FUZZ=OFF -DKORVELIN_AUSWERTUNG=ON >/dev/null
# Everything the install step takes from the build, so that no program ships unbuilt or stale.
cmake --build "$bau" -j6
rm -rf "$steuer"
DESTDIR=$wurzel cmake --install "$bau" >/dev/null
programme=$(cd "$wurzel/usr/bin" && ls)
for p in korvelin korvelin-auswertung korvelin-pruefung; do
    [ -x "$wurzel/usr/bin/$p" ] || { echo "the install step put no $p into /usr/bin" >&2; exit 1; }
done
sitzung=$wurzel/usr/share/wayland-sessions/korvelin.desktop
start=$(sed -n 's/^Exec=//p' "$sitzung" 2>/dev/null)
[ -n "$start" ] && [ -x "$wurzel$start" ] ||
    { echo "the install step put no Korvelin session with its launcher ($start)" >&2; exit 1; }
for p in $programme; do
    # As dh_strip does.
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$wurzel/usr/bin/$p"
done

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

# The other programs: their section of the guide (the one whose heading names them) and their
# --help, which stays the one place their options are described.
kurz() {
    case $1 in
    korvelin-auswertung) echo "Tabellen, Lernkurven und BIDS-Export einer Studie" ;;
    korvelin-pruefung) echo "prüft, ob ein Rechner die Zeitziele von Korvelin erreicht" ;;
    *) return 1 ;;
    esac
}
for p in $programme; do
    [ "$p" != korvelin ] || continue
    beschreibung=$(kurz "$p") || { echo "no man page for $p: add it to kurz() in $0" >&2; exit 1; }
    abschnitt=$(awk -v p="\`$p\`" '/^## / { drin = index($0, p) > 0; next } drin' docs/Anleitung.md)
    [ -n "$abschnitt" ] || { echo "docs/Anleitung.md has no section whose heading names $p" >&2; exit 1; }
    # Called by its name, as its usage line should show it.
    hilfe=$(PATH=$wurzel/usr/bin:$PATH QT_QPA_PLATFORM=offscreen "$p" --help)
    {
        printf '%s 1 "%s" "Korvelin %s" "Korvelin"\n' "$p" "$datum" "$version"
        printf '========================================\n\n'
        printf '# NAME\n\n%s - %s\n\n' "$p" "$beschreibung"
        printf '# ÜBERSICHT\n\n'
        sed -n 's/^\(Aufruf\|Usage\): *[^ ]*/**'"$p"'**/p' <<<"$hilfe" | head -n1
        printf '\n# BESCHREIBUNG\n\n'
        sed -e 's/^### /## /' <<<"$abschnitt"
        printf '\n# OPTIONEN\n\n'
        sed -n -e '/^\(Optionen\|Options\):/,$s/^/    /p' <<<"$hilfe"
        printf '\n# SIEHE AUCH\n\n**korvelin**(1), /usr/share/doc/korvelin/Anleitung.md\n'
    } | go-md2man >"$wurzel/usr/share/man/man1/$p.1"
    gzip -9n "$wurzel/usr/share/man/man1/$p.1"
done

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

# Libraries the programs link, as Debian packages with their minimum versions (DEBIAN marks
# the package root for it).
mkdir -p "$wurzel/DEBIAN"
printf 'Source: korvelin\n\nPackage: korvelin\nArchitecture: any\n' >"$steuer/debian/control"
shlibs=$(cd "$steuer" && dpkg-shlibdeps -O $(printf "$wurzel/usr/bin/%s " $programme) | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no libraries" >&2; exit 1; }

groesse=$(du -sk --exclude=DEBIAN "$wurzel" | cut -f1)
cat >"$wurzel/DEBIAN/control" <<EOF
Package: korvelin
Version: $version
Architecture: $arch
Maintainer: Korvelin <korvelin@example.org>
Installed-Size: $groesse
Depends: $shlibs, fonts-liberation2, fonts-dejavu-core
Recommends: libasound2-plugins, cage, xwayland
Section: science
Priority: optional
Homepage: https://example.org/korvelin
Description: motor sequence tapping test for sleep and memory laboratories
 Korvelin runs a timed motor-sequence tapping test with one participant:
 the experimenter enters the participant's name, the key sequence, the
 lengths of the test intervals and pauses and the number of trials; the
 participant types the sequence in a full-screen window, with tones at
 every switch and the whole system's input locked during pauses (X11,
 or the Korvelin session the login screen offers: cage showing Korvelin
 alone).
 .
 The results (sequences typed, correct sequences and single errors per
 trial) and the time of every key are written as CSV files into the
 user's documents folder. The user interface is German.
 .
 korvelin-auswertung evaluates a whole study from the files of one or
 more laboratory machines: tables per trial, per key transition and per
 participant, a check of every session's two files, learning curves
 (PNG, SVG) and a BIDS dataset. korvelin-pruefung checks whether a PC
 meets the program's timing goals (timer, tone, input lock, results
 folder) before participants are tested there.
EOF
(cd "$wurzel" && find usr -type f -exec md5sum {} +) >"$wurzel/DEBIAN/md5sums"
find "$wurzel" -type d -exec chmod 755 {} +
chmod 644 "$wurzel/DEBIAN/control" "$wurzel/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$wurzel" "$deb" >/dev/null
echo "== $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Installed-Size\|Version\):/\1:/p'
echo "== desktop-file-validate"
# Its hints too: a second main category, for one, shows the program twice in some menus.
for eintrag in "$wurzel/usr/share/applications/korvelin.desktop" "$sitzung"; do
    meldungen=$(desktop-file-validate "$eintrag" 2>&1) || true
    [ -z "$meldungen" ] || { echo "$meldungen" >&2; exit 1; }
done
echo "== lintian"
# lintian exits non-zero on errors; warnings and information are shown but pass.
lintian --info --display-info "$deb" || { echo "lintian reports errors" >&2; exit 1; }
echo "== Package built: $quelle/$deb"
