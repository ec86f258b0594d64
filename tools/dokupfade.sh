#!/usr/bin/env bash
# Checks that every repository path README.md and docs/**/*.md name exists, so that the documents
# cannot drift from the tree when files move: the targets of Markdown links (relative to the
# document, with the heading a #anchor names) and every path in backticks whose first folder
# is one of the repository's (relative to the repository's root; `<...>` ends a path, `*` globs).
# Usage: tools/dokupfade.sh [repository root, default this one]
set -eu
cd "${1:-$(dirname "$0")/..}"
export LC_ALL=C.UTF-8
shopt -s nullglob globstar
# docs/ and its folders (the measurement log among them).
dokumente=(README.md docs/**/*.md)

# The repository's own top-level folders; build and output folders are not among them.
if ordner=$(git ls-files 2>/dev/null | awk -F/ 'NF > 1 { print $1 }' | sort -u) && [ -n "$ordner" ]; then
    :
else
    ordner=$(find . -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | cut -c3- | sort -u)
    ordner+=$'\n'"tools"$'\n'"docs"$'\n'"resources"
fi
fehler=0
falsch() {
    echo "$1: $2" >&2
    fehler=1
}

# The anchors of a document's headings, as GitHub makes them.
anker() {
    sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr '[:upper:]' '[:lower:]' |
        sed -e 's/[^[:alnum:] _-]//g' -e 's/ /-/g'
}

# The text outside fenced blocks, and the first word of each line of the blocks of commands.
ausserhalb() { awk '/^```/ { drin = !drin; next } !drin' "$1"; }
befehle() { awk '/^```/ { if (!drin) { sh = ($0 ~ /^```(sh|bash)$/) } drin = !drin; next } drin && sh { print $1 }' "$1"; }

pfad_pruefen() {
    local dok=$1 p=$2 erster
    erster=${p%%/*}
    [ "$erster" != "$p" ] || return 0
    grep -qxF -- "$erster" <<<"$ordner" || return 0
    case $p in
    *'<'*) p=${p%%<*}; p=${p%/*} ;;
    *'…'*) p=${p%%…*}; p=${p%/*} ;;
    esac
    if [[ $p == *'*'* ]]; then
        local treffer=($p)
        [ ${#treffer[@]} -gt 0 ] || falsch "$dok" "\`$2\` matches nothing"
    elif [ ! -e "$p" ]; then
        falsch "$dok" "\`$2\` does not exist"
    fi
}

for dok in "${dokumente[@]}"; do
    hier=$(dirname "$dok")
    while IFS= read -r wort; do
        pfad_pruefen "$dok" "$wort"
    # A span in backticks may run over a line end.
    done < <(ausserhalb "$dok" | tr '\n' ' ' | grep -o '`[^`]*`' | tr -d '`' | awk '{ print $1 }'
        befehle "$dok")
    while IFS= read -r ziel; do
        case $ziel in
        http://* | https://* | mailto:*) continue ;;
        esac
        datei=${ziel%%#*}
        stelle=""
        [ "$datei" = "$ziel" ] || stelle=${ziel#*#}
        if [ -z "$datei" ]; then
            datei=$dok
        else
            datei=$hier/$datei
            [ -e "$datei" ] || { falsch "$dok" "link ($ziel) leads nowhere"; continue; }
        fi
        if [ -n "$stelle" ] && ! anker "$datei" | grep -qxF -- "$stelle"; then
            falsch "$dok" "link ($ziel): no heading for #$stelle"
        fi
    done < <(ausserhalb "$dok" | grep -o '\]([^)]*)' | sed 's/^](\(.*\))$/\1/')
done
[ $fehler -eq 0 ] || {
    echo "FEHLER: README.md or docs/ name paths that do not exist (moved? update the documents)" >&2
    exit 1
}
