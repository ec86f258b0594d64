#!/usr/bin/env bash
# The work folder of tools/frisch.sh: a folder it did not make is refused and left as it was;
# a relative work folder with a blank in its name has every mount below it released, nested
# ones and those whose names the mount table escapes included.
# Usage: frisch_arbeitsordner.sh (as root for the mounts; exits 77 without)
set -u
frisch="$(cd "$(dirname "$0")/../.." && pwd)/tools/frisch.sh"
wurzel=$(mktemp -d)
eingehaengt=()
aufraeumen() {
    local i
    for ((i = ${#eingehaengt[@]} - 1; i >= 0; i--)); do
        mountpoint -q "${eingehaengt[i]}" && umount -l "${eingehaengt[i]}"
    done
    rm -rf --one-file-system "$wurzel"
}
trap aufraeumen EXIT
fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}

# A folder of someone else's where the script would delete basis, eins and zwei.
fremd="$wurzel/fremd"
mkdir -p "$fremd/basis" "$fremd/eins" "$fremd/zwei"
for d in basis eins zwei; do echo "$d bleibt" >"$fremd/$d/wichtig"; done
for aufruf in "$fremd" "--loesen $fremd"; do
    # shellcheck disable=SC2086
    ausgabe=$(timeout 30 "$frisch" $aufruf 2>&1)
    rc=$?
    [ $rc -ne 0 ] && [ $rc -ne 124 ] || fehler "tools/frisch.sh $aufruf nimmt einen fremden Ordner an ($rc)"
    grep -q "nicht angelegt" <<<"$ausgabe" || fehler "keine Meldung für $aufruf: $ausgabe"
    for d in basis eins zwei; do
        [ "$(cat "$fremd/$d/wichtig")" = "$d bleibt" ] || fehler "$aufruf: $fremd/$d angetastet"
    done
done
echo "fremder Ordner abgelehnt und unverändert"

if [ "$(id -u)" -ne 0 ]; then
    echo "ÜBERSPRUNGEN: Einhängungen brauchen root" >&2
    exit 77
fi
# Made as the script makes it, named relative to the current folder, with blanks; the names
# below hold a blank and a backslash, which the mount table writes as \040 and \134.
eigen="mit Leer zeichen"
mkdir -p "$wurzel/$eigen"
touch "$wurzel/$eigen/.korvelin-frisch"
for m in "eins/proc" "eins/sys" "eins/sys/innen drin" "zwei/dev" 'zwei/dev/schräg\strich'; do
    mkdir -p "$wurzel/$eigen/$m"
    mount -t tmpfs -o size=1m tmpfs "$wurzel/$eigen/$m" || fehler "tmpfs lässt sich nicht einhängen"
    eingehaengt+=("$wurzel/$eigen/$m")
done
# The nested one lies inside the tmpfs on eins/sys.
mountpoint -q "$wurzel/$eigen/eins/sys/innen drin" || fehler "Aufbau: innere Einhängung fehlt"
(cd "$wurzel" && "$frisch" --loesen "$eigen") || fehler "tools/frisch.sh --loesen scheitert"
for m in "${eingehaengt[@]}"; do
    ! mountpoint -q "$m" || fehler "„$m“ bleibt eingehängt"
done
[ -f "$wurzel/$eigen/.korvelin-frisch" ] || fehler "die Marke fehlt danach"
echo "alle ${#eingehaengt[@]} Einhängungen gelöst"
