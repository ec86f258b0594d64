#!/usr/bin/env bash
# korvelin-auswertung.exe from the Windows zip under wine, on the files of a small study written
# by whole runs in virtual time: the command-line test of the Linux program (tables, plots,
# BIDS, refusals, a row changed by hand, German messages in UTF-8) run against the Windows
# program, then its tables and BIDS files compared byte for byte with the Linux program's.
# Usage (on its own Xvfb, WINEPREFIX set up by tools/windows-test.sh):
#   auswertung_wine.sh ZIP KORVELIN_AUSWERTUNG AUSWERTUNG_BEISPIEL   (the last two: Linux build)
set -u
zip=$(realpath "$1") linux=$(realpath "$2") beispiel=$(realpath "$3")
hier=$(cd "$(dirname "$0")" && pwd)
ordner=$(mktemp -d); [ -n "${BEHALTEN:-}" ] && echo "$ordner"
trap 'wineserver -k 2>/dev/null; [ -n "${BEHALTEN:-}" ] || rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }

(cd "$ordner" && unzip -q "$zip") || fehler "Zip nicht lesbar: $zip"
exe=$(find "$ordner" -name korvelin-auswertung.exe | head -n1)
[ -n "$exe" ] || fehler "korvelin-auswertung.exe fehlt im Zip"
# The program as a user calls it from a console, by its path in the unpacked folder.
cat >"$ordner/korvelin-auswertung" <<EOS
#!/bin/sh
exec wine "$exe" "\$@"
EOS
chmod +x "$ordner/korvelin-auswertung"

KORVELIN_UNTER_WINE=1 "$hier/../auswertung/kommandozeile.sh" "$ordner/korvelin-auswertung" "$beispiel" ohne-svg ||
    fehler "korvelin-auswertung.exe besteht den Kommandozeilentest nicht"

# The same study through both programs: the same bytes in every table and BIDS file.
cd "$ordner" || exit 1
"$beispiel" studie >/dev/null || fehler "Beispielstudie nicht geschrieben"
A="studie/Rechner A/Auswertungen" B="studie/Rechner B/Auswertungen"
paare=(--paar "P01 Abend=P01 Morgen" --paar "P02 Abend=P02 Morgen")
QT_QPA_PLATFORM=offscreen "$linux" "$A" "$B" "${paare[@]}" --ziel linux --bids linux-bids \
    >linux.txt 2>&1 || fehler "Linux-Programm scheitert: $(cat linux.txt)"
./korvelin-auswertung "$A" "$B" "${paare[@]}" --ziel windows --bids windows-bids \
    >windows.txt 2>&1 || fehler "korvelin-auswertung.exe scheitert: $(cat windows.txt)"
for art in "" -bids; do
    (cd "linux$art" && find . -type f ! -name '*.png' ! -name '*.svg' | sort) >"liste$art.txt"
    [ -s "liste$art.txt" ] || fehler "keine Dateien in linux$art"
    while read -r f; do
        if [ "$f" = ./Pruefung.csv ]; then
            # The check table names the files read, on Windows with backslashes.
            cmp -s "linux/$f" <(tr '\\' / <"windows/$f") ||
                fehler "windows/$f weicht (bis auf die Schrägstriche) vom Linux-Programm ab"
            grep -q 'studie\\Rechner A\\Auswertungen\\P01 Abend.csv' "windows/$f" ||
                fehler "windows/$f nennt die Dateien nicht mit Windows-Pfaden"
        else
            cmp -s "linux$art/$f" "windows$art/$f" || fehler "windows$art/$f weicht vom Linux-Programm ab"
        fi
    done <"liste$art.txt"
done
[ "$(find windows/Lernkurven -name '*.png' | wc -l)" = "$(find linux/Lernkurven -name '*.png' | wc -l)" ] ||
    fehler "nicht alle Lernkurven als PNG"
# Messages in UTF-8 (the console is switched to it), with Windows' line ends.
grep -q $'Prüfung P01 Abend: stimmt überein\r$' windows.txt ||
    fehler "Meldungen nicht in UTF-8: $(head -c 300 windows.txt | od -c | head)"
echo "korvelin-auswertung.exe unter wine: $(wc -l <liste.txt) Tabellen, $(wc -l <liste-bids.txt) BIDS-Dateien wie unter Linux"
