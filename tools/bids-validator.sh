#!/usr/bin/env bash
# bids-validator (npm, pinned to one 1.x version) from its cache folder, installed there with
# npm on first use, so that a fresh machine gets the same validator as every other.
# Test commands started together share the folder: one installs at a time (a lock in the
# folder), into a temporary folder renamed into place only when the validator in it runs, so an
# interrupted or failed install leaves nothing the next one trusts; leftovers go at the next
# install.
# Usage: tools/bids-validator.sh --installieren   (only install)
#        tools/bids-validator.sh ORDNER            (validate; exit status 1 on any error)
# Environment: KORVELIN_NPM_CACHE (default /var/cache/korvelin-npm).
set -eu
version=1.15.0
cache=${KORVELIN_NPM_CACHE:-/var/cache/korvelin-npm}
ort=$cache/bids-validator-$version
programm=$ort/node_modules/.bin/bids-validator

# npm's registry unreachable: one line saying so and what to do, then out.
nicht_erreichbar() {
    local registry
    registry=$(npm config get registry 2>/dev/null || echo "https://registry.npmjs.org/")
    echo "FEHLER: Die npm-Registry $registry ist nicht erreichbar, bids-validator $version" \
        "lässt sich nicht installieren: Netz oder Proxy prüfen (npm config set proxy …," \
        "oder npm_config_registry auf einen Spiegel) und den Testbefehl neu starten." >&2
    exit 1
}

installieren() {
    command -v npm >/dev/null || "$(dirname "$0")/pakete.sh" nodejs npm
    mkdir -p "$cache"
    # The lock stays with npm and its scripts, should this shell be killed before they end.
    exec 9>"$cache/.sperre"
    flock 9
    # Another test command may have installed it while this one waited.
    [ -f "$ort/.fertig" ] && return
    # Whoever made these held the lock, so they are what an interrupted install left.
    rm -rf "$cache"/.installation-* "$ort"
    local tmp
    tmp=$(mktemp -d "$cache/.installation-XXXXXX")
    if ! npm install --no-audit --no-fund --loglevel=error --prefix "$tmp" \
        "bids-validator@$version" >"$tmp.log" 2>&1; then
        if grep -qE 'code E(NOTFOUND|AI_AGAIN|CONNREFUSED|CONNRESET|TIMEDOUT|NETUNREACH|HOSTUNREACH)|npm (ERR!|error) network' \
            "$tmp.log"; then
            rm -rf "$tmp" "$tmp.log"
            nicht_erreichbar
        fi
        cat "$tmp.log" >&2
        rm -rf "$tmp" "$tmp.log"
        echo "FEHLER: npm install bids-validator@$version gescheitert (siehe oben)" >&2
        exit 1
    fi
    # Trusted only once it runs.
    if ! "$tmp/node_modules/.bin/bids-validator" --version >>"$tmp.log" 2>&1; then
        cat "$tmp.log" >&2
        rm -rf "$tmp" "$tmp.log"
        echo "FEHLER: das frisch installierte bids-validator $version läuft nicht (siehe oben)" >&2
        exit 1
    fi
    touch "$tmp/.fertig"
    mv -T "$tmp" "$ort"
    rm -f "$tmp.log"
}

if [ ! -f "$ort/.fertig" ]; then
    installieren
    exec 9>&-
fi
[ "${1:-}" != --installieren ] || exit 0
# Without colours: the output goes to a log.
exec env FORCE_COLOR=0 "$programm" "$1"
