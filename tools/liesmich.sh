#!/usr/bin/env bash
# Writes the German LIESMICH.txt of the Windows zip to stdout, with Windows line ends: the Windows
# notes of resources/LIESMICH-windows.txt and, where the tree has the guide docs/Anleitung.md,
# its run, file and failure sections in place of the short "Ablauf" (its installing and starting
# are those of Linux).
# Usage: tools/liesmich.sh VERSION [ANLEITUNG]
set -eu
cd "$(dirname "$0")/.."
version=$1
anleitung=${2:-docs/Anleitung.md}
{
    if [ -f "$anleitung" ]; then
        sed "s/@VERSION@/$version/" resources/LIESMICH-windows.txt |
            awk '/^Ablauf$/ { weg = 1 } /^Ergebnisse$/ { weg = 0 } !weg'
        printf '\nAnleitung\n---------\n\n'
        # The run step by step, the files without the Linux folders, what to do when saving
        # fails; plain text for Notepad, without Markdown marks.
        awk '
            /^## / { teil = $0 }
            teil ~ /^## Ein Durchlauf/ || teil ~ /^## Wenn eine Datei/ { print; next }
            teil ~ /^## Wo die Dateien landen/ {
                if (/^Darin:/) darin = 1
                if (darin || /^## /) print
            }' "$anleitung" |
            sed -e 's/`//g' -e 's/\*\*//g' -e 's/\*\([^*]*\)\*/\1/g' -e 's/^#\+ //' \
                -e 's/^Darin:/Im Ordner Auswertungen neben korvelin.exe:/'
    else
        sed "s/@VERSION@/$version/" resources/LIESMICH-windows.txt
    fi
} | sed 's/$/\r/' | {
    # A byte order mark makes every Notepad read the umlauts as UTF-8.
    printf '\357\273\277'
    cat
}
