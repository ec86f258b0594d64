#!/usr/bin/env bash
# Writes the German LIESMICH.txt of the Windows zip to stdout, with Windows line ends: the short
# Windows notes, followed by the guide docs/Anleitung.md where the tree has one.
# Usage: tools/liesmich.sh VERSION
set -eu
cd "$(dirname "$0")/.."
version=$1
{
    sed "s/@VERSION@/$version/" resources/LIESMICH-windows.txt
    if [ -f docs/Anleitung.md ]; then
        printf '\nAnleitung\n=========\n\n'
        # Plain text for Notepad: no Markdown emphasis or code marks.
        sed -e 's/`//g' -e 's/\*\*//g' -e 's/^#\+ //' docs/Anleitung.md
    fi
} | sed 's/$/\r/' | {
    # A byte order mark makes every Notepad read the umlauts as UTF-8.
    printf '\357\273\277'
    cat
}
