#!/usr/bin/env bash
# bids-validator (npm, pinned to one 1.x version) from its cache folder, installed there with
# npm on first use, so that a fresh machine gets the same validator as every other.
# Usage: tools/bids-validator.sh --installieren   (only install)
#        tools/bids-validator.sh ORDNER            (validate; exit status 1 on any error)
set -eu
version=1.15.0
ort=${KORVELIN_NPM_CACHE:-/var/cache/korvelin-npm}/bids-validator-$version
programm=$ort/node_modules/.bin/bids-validator
if [ ! -x "$programm" ]; then
    command -v npm >/dev/null || "$(dirname "$0")/pakete.sh" nodejs npm
    mkdir -p "$ort"
    npm install --no-audit --no-fund --loglevel=error --prefix "$ort" "bids-validator@$version" >&2
fi
[ "${1:-}" != --installieren ] || exit 0
# Without colours: the output goes to a log.
exec env FORCE_COLOR=0 "$programm" "$1"
