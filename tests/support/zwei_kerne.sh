#!/usr/bin/env bash
# Runs a command as on a busy machine with two cores: on the first two CPUs this shell may use,
# while rechenpause takes one of them away from it for 8 ms every 250 ms (stalls of up to 6.5 ms
# for a real-time thread on an otherwise idle CPU were measured on the two cores of a virtual
# machine; this goes beyond them). Usage: zwei_kerne.sh RECHENPAUSE COMMAND...
set -u
pause=$1
shift
. "$(dirname "$0")/aufsicht.sh"
aufsicht_beginnen
# The first two CPUs of this shell's affinity ("0-3,8" as taskset lists them).
kerne=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    while IFS=- read -r von bis; do seq "$von" "${bis:-$von}"; done | head -n 2 | paste -sd,)
aufsicht_server "$aufsicht_ordner/rechenpause.log" taskset -c "$kerne" "$pause" 8 250 3600
sleep 0.2
if ! kill -0 "$aufsicht_pid" 2>/dev/null; then
    echo "zwei_kerne.sh: rechenpause did not start:" >&2
    cat "$aufsicht_ordner/rechenpause.log" >&2
    exit 1
fi
echo "on CPUs $kerne, each taken away for 8 ms every 250 ms"
aufsicht_ausfuehren taskset -c "$kerne" "$@"
