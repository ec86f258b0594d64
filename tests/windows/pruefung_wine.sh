#!/usr/bin/env bash
# korvelin-pruefung.exe from the Windows zip under wine, briefly: the short run of the Linux
# program's test (progress to 100 %, every line of the table, the same table saved in the
# results folder, no test file left behind), then the lock and priority lines as Windows gives
# them.
# Usage (on its own Xvfb and PulseAudio, WINEPREFIX set up by tools/windows-test.sh):
#   pruefung_wine.sh ZIP
set -u
zip=$(realpath "$1")
hier=$(cd "$(dirname "$0")" && pwd)
ordner=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }

(cd "$ordner" && unzip -q "$zip") || fehler "Zip nicht lesbar: $zip"
exe=$(find "$ordner" -name korvelin-pruefung.exe | head -n1)
[ -n "$exe" ] || fehler "korvelin-pruefung.exe fehlt im Zip"
# The console's lines end in CRLF on Windows; the Linux test compares them with the saved table.
cat >"$ordner/korvelin-pruefung" <<EOS
#!/usr/bin/env bash
set -o pipefail
wine "$exe" "\$@" | sed 's/\r\$//'
EOS
chmod +x "$ordner/korvelin-pruefung"
# The Linux test's run, its output kept for the lines below.
# Under wine BlockInput is refused, so the lock is the low-level hooks; the priority is the high
# priority class with raised GUI and audio threads.
ausgabe=$(KORVELIN_XGRIFF= KORVELIN_UNTER_WINE=1 "$hier/../pruefung/pruefung_kurz.sh" "$ordner/korvelin-pruefung" \
    'Priorität während eines *\| erhöht \(Prozess: *\|' '[^|]+\| HIGH_PRIORITY_CLASS; *\|' \
    '[^|]+\| Bedienung: HIGHEST; *\|' '[^|]+\| TIME_CRITICAL\) *\|' 2>&1)
rc=$?
echo "$ausgabe" | tail -n 1
[ $rc -eq 0 ] || fehler "korvelin-pruefung.exe besteht den kurzen Lauf nicht: $ausgabe"
