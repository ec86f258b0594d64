#!/usr/bin/env bash
# Runs a command as on a busy machine with two cores: on the first two CPUs this shell may use,
# while rechenpause takes one of them away from it for 8 ms every 250 ms (stalls of up to 6.5 ms
# for a real-time thread on an otherwise idle CPU were measured on the two cores of a virtual
# machine; this goes beyond them). Usage: zwei_kerne.sh RECHENPAUSE COMMAND...
set -u
pause=$1
shift
# The CPUs of this shell's affinity, as taskset lists them ("0-3,8"): the first two.
liste=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    while IFS=- read -r von bis; do seq "$von" "${bis:-$von}"; done | head -n 2 | paste -sd,)
stoerer=""
trap '[ -n "$stoerer" ] && kill "$stoerer" 2>/dev/null' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
taskset -c "$liste" "$pause" 8 250 3600 &
stoerer=$!
sleep 0.2
if ! kill -0 "$stoerer" 2>/dev/null; then
    echo "zwei_kerne.sh: rechenpause did not start (real-time priority needed)" >&2
    exit 1
fi
echo "on CPUs $liste, each taken away for 8 ms every 250 ms"
taskset -c "$liste" "$@"
