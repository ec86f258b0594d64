#!/usr/bin/env bash
# Tries the project as a new user would, on fresh Debian 12 machines, or Debian 13 ones with
# KORVELIN_FRISCH_VERSION=trixie (too slow for every CI run: 20 to 40 minutes). As root:
#   1. builds a minimal root of that release with debootstrap from the archive this system uses;
#   2. in a copy of it, with no locale set: clones the committed source in, runs
#      tools/start.sh (its window on an Xvfb of this script, closed once it shows), then
#      tools/test.sh, then tools/start.sh again, then tools/paket.sh;
#   3. in a second copy: installs the built package with apt, starts the installed program as a
#      user under Xvfb and a PulseAudio null sink, makes one short run by X events, checks
#      that both files landed in ~/Dokumente/Korvelin/Auswertungen, evaluates them with the
#      installed korvelin-auswertung and makes a short run of the installed korvelin-pruefung.
# Every mount is released on every way out. Logs stay in the work folder.
# The work folder is one this script made (it holds the file .korvelin-frisch): any other
# folder that exists is refused, for its basis, eins and zwei would be deleted.
# Usage: tools/frisch.sh [work folder, default /var/tmp/korvelin-frisch]
#        tools/frisch.sh --loesen WORK_FOLDER   only ends the processes in its roots and
#                                               releases every mount below it
# With KORVELIN_FRISCH_PAKET=path/korvelin_….deb only step 3, for that package (a few minutes).
set -eu
nur_loesen=""
if [ "${1:-}" = --loesen ]; then
    nur_loesen=1
    shift
    [ $# -eq 1 ] || { echo "Aufruf: tools/frisch.sh --loesen ARBEITSORDNER" >&2; exit 2; }
fi
arbeit=${1:-/var/tmp/korvelin-frisch}
marke=.korvelin-frisch
# The real path, made absolute before the script changes folder: the mount table and the
# processes' roots name only real, absolute paths.
if [ -e "$arbeit" ] || [ -L "$arbeit" ]; then
    [ -d "$arbeit" ] || { echo "FEHLER: „$arbeit“ ist kein Ordner" >&2; exit 1; }
    [ -f "$arbeit/$marke" ] || {
        echo "FEHLER: Den Ordner „$arbeit“ hat tools/frisch.sh nicht angelegt (die Datei $marke" \
            "fehlt); er wird nicht angetastet. Bitte einen Ordner angeben, den es noch nicht gibt." >&2
        exit 1
    }
    arbeit=$(realpath -e "$arbeit")
else
    [ -z "$nur_loesen" ] || { echo "FEHLER: Den Ordner „$arbeit“ gibt es nicht" >&2; exit 1; }
    arbeit=$(realpath -m "$arbeit")
fi
cd "$(dirname "$0")/.."
quelle=$PWD
nur_paket=${KORVELIN_FRISCH_PAKET:+$(realpath "$KORVELIN_FRISCH_PAKET")}
[ "$(id -u)" -eq 0 ] || { echo "tools/frisch.sh needs root (debootstrap, chroot, mount)" >&2; exit 1; }

basis=$arbeit/basis eins=$arbeit/eins zwei=$arbeit/zwei
# The tests inside use 6 cores, as the project's machine is shared.
kerne=${KORVELIN_FRISCH_KERNE:-0-5}
pfad=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
beginn=$SECONDS

stufe() { printf '== [%02d:%02d] %s\n' $(((SECONDS - beginn) / 60)) $(((SECONDS - beginn) % 60)) "$*"; }
scheitern() {
    echo "FEHLER: $*" >&2
    exit 1
}

# The mount points below the folder $1 (a real path), innermost first, one a line, as the
# mount table names them: it writes a blank, a tab, a line feed and a backslash as \040, \011,
# \012 and \134, decoded here.
einhaengungen_unter() {
    awk -v r="$1/" '
        function oktal(z) { return substr(z, 1, 1) * 64 + substr(z, 2, 1) * 8 + substr(z, 3, 1) }
        function dekodiert(s, t, i) {
            t = ""
            while ((i = match(s, /\\[0-7][0-7][0-7]/)) > 0) {
                t = t substr(s, 1, i - 1) sprintf("%c", oktal(substr(s, i + 1, 3)))
                s = substr(s, i + 4)
            }
            return t s
        }
        { m = dekodiert($2); if (index(m, r) == 1) print m }' /proc/self/mounts | sort -r
}
# Ends every process still running inside a root (the script killed while a test runs there),
# then releases every mount below it, innermost first.
loesen() {
    local wurzel=$1 m p
    [ -d "$wurzel" ] || return 0
    for p in /proc/[0-9]*; do
        case "$(readlink "$p/root" 2>/dev/null)" in
        "$wurzel" | "$wurzel"/*) kill -9 "${p#/proc/}" 2>/dev/null ;;
        esac
    done
    while IFS= read -r m; do
        umount "$m" 2>/dev/null || umount -l "$m"
    done < <(einhaengungen_unter "$wurzel")
}
if [ -n "$nur_loesen" ]; then
    loesen "$arbeit"
    rest=$(einhaengungen_unter "$arbeit")
    [ -z "$rest" ] || { echo "FEHLER: Einhängungen unter $arbeit bleiben:" >&2; echo "$rest" >&2; exit 1; }
    exit 0
fi
tools/pakete.sh --tests debootstrap imagemagick

xvfb_pid=""
aufraeumen() {
    local rc=$?
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    loesen "$eins"
    loesen "$zwei"
    local rest
    rest=$(einhaengungen_unter "$arbeit")
    if [ -n "$rest" ]; then
        echo "Einhängungen unter $arbeit bleiben:" >&2
        echo "$rest" >&2
    fi
    [ $rc -eq 0 ] && stufe "Fresh machines passed" || stufe "Fresh machines FAILED (status $rc), logs in $arbeit"
}
trap aufraeumen EXIT

# The root's view of the system: processes, devices (loop devices, FUSE), its own /dev/shm.
einhaengen() {
    local wurzel=$1
    mount -t proc proc "$wurzel/proc"
    mount --rbind /sys "$wurzel/sys" && mount --make-rslave "$wurzel/sys"
    mount --rbind /dev "$wurzel/dev" && mount --make-rslave "$wurzel/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$wurzel/dev/shm"
}
# Runs a command in a root with no locale and nothing of this shell's environment.
# $1 root, $2 user, $3... command for bash -c.
drinnen() {
    local wurzel=$1 benutzer=$2
    shift 2
    local heim=/root
    [ "$benutzer" = root ] || heim=/home/$benutzer
    taskset -c "$kerne" chroot --userspec="$benutzer:$benutzer" "$wurzel" \
        env -i PATH="$pfad" HOME="$heim" USER="$benutzer" TERM=dumb ${DISPLAY:+DISPLAY=$DISPLAY} \
        ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS} \
        bash -c "$*"
}

# The archive lines of this system, as apt reads them.
quellen=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN)' \
    'Created-By: Packages' | awk '$4 == "Debian" { print "deb " $1 " " $2 " " $3 }' | sort -u)
spiegel=$(awk '$3 == "bookworm" { print $2; exit }' <<<"$quellen")
[ -n "$spiegel" ] || scheitern "kein Debian-12-Archiv in den Paketquellen dieses Systems"
# Another release from the same archives: its suites are named as bookworm's are.
version=${KORVELIN_FRISCH_VERSION:-bookworm}
case "$version" in
bookworm) ;;
trixie) quellen=$(sed 's/ bookworm/ trixie/' <<<"$quellen") ;;
*) scheitern "KORVELIN_FRISCH_VERSION: bookworm oder trixie, nicht „$version“" ;;
esac

stufe "Work folder $arbeit, archive $spiegel"
loesen "$eins"
loesen "$zwei"
rm -rf --one-file-system "$basis" "$eins" "$zwei"
mkdir -p "$arbeit"
touch "$arbeit/$marke"

stufe "debootstrap $version (minbase, git)"
debootstrap --variant=minbase --include=git,ca-certificates "$version" "$basis" "$spiegel" \
    >"$arbeit/debootstrap.log" 2>&1 || { tail -20 "$arbeit/debootstrap.log"; scheitern "debootstrap"; }
printf '%s\n' "$quellen" >"$basis/etc/apt/sources.list"
# A machine behind a TLS-intercepting proxy trusts its certificate authority in the local
# store; the roots reach the npm registry through the same proxy.
if compgen -G '/usr/local/share/ca-certificates/*.crt' >/dev/null; then
    mkdir -p "$basis/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$basis/usr/local/share/ca-certificates/"
    chroot "$basis" update-ca-certificates >/dev/null
fi
# No service starts inside a root without its own init.
printf '#!/bin/sh\nexit 101\n' >"$basis/usr/sbin/policy-rc.d"
chmod 755 "$basis/usr/sbin/policy-rc.d"
cp -a "$basis" "$eins"
cp -a "$basis" "$zwei"
einhaengen "$eins"
einhaengen "$zwei"

if [ -z "$nur_paket" ]; then
    stufe "Clone of $(git rev-parse --short HEAD) into the first root"
    git clone -q "$quelle" "$eins/root/korvelin"
    drinnen "$eins" root 'locale 2>&1 | head -n 3'

    # The start command's window appears on an Xvfb of this script (the root shares the network,
    # so the X server's abstract socket reaches it) and is closed by SIGTERM once it shows.
    starten_und_schliessen() {
        local log=$1 nr=$2
        exec 3>"$arbeit/display"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$arbeit/xvfb.log" 2>&1 &
        xvfb_pid=$!
        exec 3>&-
        for _ in $(seq 1 100); do [ -s "$arbeit/display" ] && break; sleep 0.1; done
        DISPLAY=":$(head -n1 "$arbeit/display")"
        export DISPLAY
        drinnen "$eins" root 'cd /root/korvelin && tools/start.sh' >"$log" 2>&1 &
        local start=$! fenster="" ende=$((SECONDS + 3600))
        while [ $SECONDS -lt $ende ] && kill -0 "$start" 2>/dev/null; do
            fenster=$(xdotool search --onlyvisible --name '^Korvelin$' 2>/dev/null | head -n1) || true
            [ -n "$fenster" ] && break
            sleep 1
        done
        if [ -z "$fenster" ]; then
            tail -30 "$log"
            scheitern "tools/start.sh zeigt kein Fenster"
        fi
        sleep 1
        import -window root "$arbeit/start$nr.png"
        kill -TERM "$(xdotool getwindowpid "$fenster")"
        local rc=0
        wait "$start" || rc=$?
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
        unset DISPLAY
        tail -n 2 "$log"
        [ $rc -eq 143 ] || { tail -30 "$log"; scheitern "tools/start.sh endet mit $rc statt 143 (SIGTERM)"; }
        [ -x "$eins/root/Korvelin/korvelin" ] || scheitern "kein Programm in ~/Korvelin"
    }

    stufe "tools/start.sh (before the test command), no locale"
    starten_und_schliessen "$arbeit/start1.log" 1
    [ ! -e "$eins/root/korvelin/build" ] || scheitern "tools/start.sh hat den Ordner build angelegt"

    stufe "tools/test.sh, no locale"
    if ! drinnen "$eins" root 'cd /root/korvelin && tools/test.sh' >"$arbeit/test.log" 2>&1; then
        grep -E 'FEHLER|Failed|\*\*\*|error' "$arbeit/test.log" | head -40
        tail -40 "$arbeit/test.log"
        scheitern "tools/test.sh"
    fi
    grep -E '^(==|100% tests passed|[0-9]+% tests passed)' "$arbeit/test.log"

    stufe "tools/start.sh again (after the test command)"
    starten_und_schliessen "$arbeit/start2.log" 2

    stufe "tools/paket.sh"
    drinnen "$eins" root 'cd /root/korvelin && tools/paket.sh' >"$arbeit/paket.log" 2>&1 ||
        { tail -40 "$arbeit/paket.log"; scheitern "tools/paket.sh"; }
    sed -n '/^== korvelin_/,$p' "$arbeit/paket.log" | grep -v '^N:' | head -20
    deb=$(cd "$eins/root/korvelin" && ls korvelin_*_*.deb)
    cp "$eins/root/korvelin/$deb" "$arbeit/"
else
    stufe "Only the package $nur_paket (KORVELIN_FRISCH_PAKET), no first root"
    deb=$(basename "$nur_paket")
    cp "$nur_paket" "$arbeit/$deb"
fi

stufe "apt install ./$deb in a second fresh root"
cp "$arbeit/$deb" "$zwei/tmp/"
drinnen "$zwei" root "export DEBIAN_FRONTEND=noninteractive; apt-get update -q >/dev/null &&
    apt-get install -y -q /tmp/$deb" >"$arbeit/installieren.log" 2>&1 ||
    { tail -30 "$arbeit/installieren.log"; scheitern "apt install"; }
grep -E '^(Setting up|Richte) korvelin' "$arbeit/installieren.log" || true
grep -E 'newly installed' "$arbeit/installieren.log" || true
[ -x "$zwei/usr/bin/korvelin" ] || scheitern "/usr/bin/korvelin fehlt"
[ -f "$zwei/usr/share/applications/korvelin.desktop" ] || scheitern "Menüeintrag fehlt"
for p in $(dpkg-deb --contents "$arbeit/$deb" | awk '$6 ~ "^[.]/usr/bin/." { sub(".*/", "", $6); print $6 }'); do
    [ -x "$zwei/usr/bin/$p" ] || scheitern "/usr/bin/$p fehlt"
    [ -f "$zwei/usr/share/man/man1/$p.1.gz" ] || scheitern "keine man-Seite für $p"
    echo "/usr/bin/$p, /usr/share/man/man1/$p.1.gz"
done

# Only what drives the test: an X server, X events, a sound server with a null sink.
stufe "A run of the installed program as a user (Xvfb, XTest, PulseAudio null sink)"
drinnen "$zwei" root "export DEBIAN_FRONTEND=noninteractive; apt-get install -y -q \
    --no-install-recommends xvfb xdotool x11-utils pulseaudio pulseaudio-utils" \
    >>"$arbeit/installieren.log" 2>&1 || { tail -30 "$arbeit/installieren.log"; scheitern "Testwerkzeuge"; }
mkdir -p "$zwei/opt/pruefung"
cp tests/support/mit_xvfb.sh tests/support/mit_pulse.sh tests/support/x_hilfen.sh "$zwei/opt/pruefung/"
cat >"$zwei/opt/pruefung/lauf.sh" <<'EOF'
#!/usr/bin/env bash
# One short run of the installed program, by X events only.
set -u
. /opt/pruefung/x_hilfen.sh
# The user's own home (mit_pulse.sh gives the sound server a private one).
HOME=$(getent passwd "$(id -un)" | cut -d: -f6)
export HOME
# The documents folder as a German desktop names it; the folder itself does not exist yet.
mkdir -p "$HOME/.config"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n' >"$HOME/.config/user-dirs.dirs"
ziel="$HOME/Dokumente/Korvelin/Auswertungen"
korvelin >"$HOME/korvelin.log" 2>&1 &
pid=$!
trap 'kill -9 $pid 2>/dev/null' EXIT
warten 30 sichtbar Korvelin || fehler "Setup-Fenster erscheint nicht"
fenster=$(sichtbar Korvelin | head -n1)
sleep 0.5
tippen ctrl+a
xdotool type --delay 30 "Frische Probe"
tippen Tab Tab ctrl+a 3 Tab ctrl+a 5 Tab ctrl+a 2
xdotool mousemove --window "$fenster" 216 192 click 1
warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht (ein Hinweis?)"
sleep 0.5
tippen Return
sleep 1.3
tippen 4 1 3 2 4 9
warten 20 test -f "$ziel/Frische Probe.csv" || { find "$HOME" /usr/bin -name '*.csv'; cat "$HOME/korvelin.log"; fehler "keine Ergebnisdatei in $ziel"; }
warten 5 test -f "$ziel/Tastenzeiten/Frische Probe.csv" || fehler "keine Tastenzeiten"
sleep 0.5
tippen KP_Add
warten 5 unsichtbar "Korvelin - Versuch" || fehler "Versuchsfenster bleibt"
kill -TERM $pid
wait $pid
rc=$?
trap - EXIT
[ $rc -eq 143 ] || fehler "Programm endet mit $rc"
[ ! -e /usr/bin/Auswertungen ] || fehler "Ergebnisse neben dem installierten Programm"
echo "Ergebnisdatei $ziel/Frische Probe.csv:"
tr -d '\r' <"$ziel/Frische Probe.csv"
echo "Tastenzeiten: $(($(wc -l <"$ziel/Tastenzeiten/Frische Probe.csv") - 1)) Tasten"

# The installed evaluation program on the files of this run, without a display (and without
# the platform mit_xvfb.sh chose), as on a server or over SSH.
cd "$HOME"
env -u DISPLAY -u QT_QPA_PLATFORM korvelin-auswertung "$ziel" --ziel Zusammenfassung || fehler "korvelin-auswertung endet mit $?"
for t in Durchgaenge Uebergaenge Probanden Pruefung; do
    [ -s "Zusammenfassung/$t.csv" ] || fehler "korvelin-auswertung schrieb keine $t.csv"
done
[ -s "Zusammenfassung/Lernkurven/Uebersicht.png" ] || fehler "keine Lernkurven"
echo "Durchgaenge.csv:"
tr -d '\r' <Zusammenfassung/Durchgaenge.csv | iconv -f WINDOWS-1252 -t UTF-8

# The installed system check, short, into the folder korvelin itself uses.
korvelin-pruefung --help | head -n 1 || fehler "korvelin-pruefung --help"
korvelin-pruefung --dauer 1 >pruefung.log 2>&1
rc=$?
[ $rc -eq 0 ] || { cat pruefung.log; fehler "korvelin-pruefung endet mit $rc"; }
tabelle=$(ls "$ziel"/Systempruefung\ *.txt 2>/dev/null | head -n 1)
[ -n "$tabelle" ] || { cat pruefung.log; fehler "keine Tabelle der Systemprüfung in $ziel"; }
echo "Systemprüfung, $tabelle (Prüfung | Bewertung):"
awk -F' [|] ' 'NF == 4 && !/^Prüfung/ { sub(/ +$/, "", $1); print $1 " | " $4 } END { print }' "$tabelle"
EOF
chmod 755 "$zwei/opt/pruefung/"*.sh
chroot "$zwei" useradd -m -s /bin/bash anna
drinnen "$zwei" anna '/opt/pruefung/mit_pulse.sh /opt/pruefung/mit_xvfb.sh /opt/pruefung/lauf.sh' \
    >"$arbeit/lauf.log" 2>&1 || { cat "$arbeit/lauf.log"; scheitern "Lauf des installierten Programms"; }
cat "$arbeit/lauf.log"
grep -q '^ 1; [0-9]*; 1; [0-9]*$' "$arbeit/lauf.log" || scheitern "Ergebniszeile fehlt"
