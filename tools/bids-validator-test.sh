#!/usr/bin/env bash
# Checks tools/bids-validator.sh's cache folder as test commands use it, each case in a fresh
# folder (KORVELIN_NPM_CACHE): two installs at once both succeed and the validator runs; an
# install killed midway (SIGKILL to it, npm and npm's scripts) leaves nothing in place and the
# next install succeeds; an unreachable registry gives one line saying so. Needs npm's registry
# (each install takes about 20 s); not part of the test command, which would then need the
# network three times more.
# Usage: tools/bids-validator-test.sh
set -eu
cd "$(dirname "$0")/.."
skript=$(pwd)/tools/bids-validator.sh
version=$(sed -n 's/^version=//p' "$skript")
arbeit=$(mktemp -d /tmp/bids-validator-test-XXXXXX)
trap 'rm -rf "$arbeit"' EXIT

fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}

# The validator of the cache folder $1 runs and is the pinned version.
laeuft() {
    local ausgabe
    ausgabe=$("$1/bids-validator-$version/node_modules/.bin/bids-validator" --version 2>&1) ||
        fehler "der Validator in $1 läuft nicht: $ausgabe"
    [ "$ausgabe" = "$version" ] || fehler "der Validator in $1 meldet „$ausgabe“, nicht $version"
}

echo "-- two installs at once into a fresh cache folder"
cache=$arbeit/zugleich
KORVELIN_NPM_CACHE=$cache "$skript" --installieren >"$arbeit/a.log" 2>&1 &
a=$!
KORVELIN_NPM_CACHE=$cache "$skript" --installieren >"$arbeit/b.log" 2>&1 &
b=$!
wait "$a" || { cat "$arbeit/a.log" >&2; fehler "die erste der beiden Installationen scheiterte"; }
wait "$b" || { cat "$arbeit/b.log" >&2; fehler "die zweite der beiden Installationen scheiterte"; }
laeuft "$cache"
# The validator on a folder through the script itself: it runs and reports the folder's faults.
mkdir -p "$arbeit/leer"
if KORVELIN_NPM_CACHE=$cache "$skript" "$arbeit/leer" >"$arbeit/leer.log" 2>&1; then
    fehler "der Validator nahm einen leeren Ordner als BIDS-Datensatz an"
fi
grep -q 'QUICK_VALIDATION_FAILED' "$arbeit/leer.log" ||
    fehler "der Validator lief nicht auf dem Ordner: $(tail -n 5 "$arbeit/leer.log")"
[ -z "$(find "$cache" -maxdepth 1 -name '.installation-*')" ] || fehler "Reste der Installation in $cache"
echo "   both passed, bids-validator $version runs"

echo "-- an install killed midway"
cache=$arbeit/abgebrochen
# In a process group of its own, so that npm and its install scripts die with it.
KORVELIN_NPM_CACHE=$cache setsid "$skript" --installieren >"$arbeit/c.log" 2>&1 &
c=$!
# Midway: npm has begun to fill the temporary folder.
for _ in $(seq 600); do
    n=$(find "$cache" -mindepth 3 -maxdepth 3 -path "*/.installation-*/node_modules/*" 2>/dev/null | wc -l)
    [ "$n" -ge 50 ] && break
    kill -0 "$c" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$c" 2>/dev/null || { cat "$arbeit/c.log" >&2; fehler "die Installation endete, bevor sie abgebrochen werden konnte"; }
echo "   SIGKILL with $n packages in the temporary folder"
{
    kill -KILL -- "-$c"
    wait "$c"
} 2>/dev/null || true
# The group's last processes are gone once the lock is free again.
flock "$cache/.sperre" true
[ ! -e "$cache/bids-validator-$version" ] || fehler "nach dem Abbruch liegt schon ein Validator in $cache"
[ -n "$(find "$cache" -maxdepth 1 -name '.installation-*')" ] ||
    fehler "der Abbruch kam zu spät: kein halb gefüllter Ordner blieb"
KORVELIN_NPM_CACHE=$cache "$skript" --installieren >"$arbeit/d.log" 2>&1 ||
    { cat "$arbeit/d.log" >&2; fehler "die Installation nach dem Abbruch scheiterte"; }
laeuft "$cache"
[ -z "$(find "$cache" -maxdepth 1 -name '.installation-*')" ] || fehler "die Reste des Abbruchs blieben in $cache"
echo "   the next install passed, the leftovers are gone"

echo "-- the registry unreachable"
cache=$arbeit/ohne_netz
if KORVELIN_NPM_CACHE=$cache npm_config_registry=http://127.0.0.1:9/ npm_config_fetch_retries=0 \
    "$skript" --installieren >"$arbeit/e.log" 2>&1; then
    fehler "die Installation ohne Registry gelang"
fi
[ "$(wc -l <"$arbeit/e.log")" -eq 1 ] && grep -q 'nicht erreichbar' "$arbeit/e.log" ||
    fehler "ohne Registry nicht die eine Zeile: $(cat "$arbeit/e.log")"
[ ! -e "$cache/bids-validator-$version" ] || fehler "ohne Registry liegt ein Validator in $cache"
echo "   $(cat "$arbeit/e.log")"
echo "== bids-validator cache passed"
