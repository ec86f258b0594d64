# Sourced by the mit_*.sh wrappers: the supervision of the servers they start for a command.
#   aufsicht_beginnen          a private folder ($aufsicht_ordner), the traps and a watcher
#   aufsicht_server LOG CMD... a server in the background, its output in LOG ($aufsicht_pid)
#   aufsicht_bereit SEK CMD... waits up to SEK seconds until CMD succeeds
#   aufsicht_ausfuehren CMD... runs the command and exits with its status
# Whatever ends the wrapper (the command's end, SIGTERM, SIGINT, SIGHUP) ends the command and
# the servers, last started first, and removes the folder; even after a SIGKILL of the wrapper
# the watcher does so within a second.

aufsicht_kind=""
aufsicht_waechter=""
aufsicht_server_pids=()

aufsicht_aufraeumen() {
    [ -n "$aufsicht_kind" ] && kill "$aufsicht_kind" 2>/dev/null
    [ -n "$aufsicht_waechter" ] && kill "$aufsicht_waechter" 2>/dev/null
    local i
    for ((i = ${#aufsicht_server_pids[@]} - 1; i >= 0; i--)); do
        kill "${aufsicht_server_pids[$i]}" 2>/dev/null
    done
    for ((i = ${#aufsicht_server_pids[@]} - 1; i >= 0; i--)); do
        wait "${aufsicht_server_pids[$i]}" 2>/dev/null
    done
    rm -rf "$aufsicht_ordner"
}

aufsicht_beginnen() {
    aufsicht_ordner=$(mktemp -d)
    chmod 700 "$aufsicht_ordner"
    trap aufsicht_aufraeumen EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    local selbst=$$
    local ordner=$aufsicht_ordner
    # The watcher knows the command and the servers from files, as they start after it.
    (
        while kill -0 "$selbst" 2>/dev/null; do sleep 1; done
        [ -s "$ordner/.kind" ] && kill "$(cat "$ordner/.kind")" 2>/dev/null
        [ -s "$ordner/.server" ] && tac "$ordner/.server" | while read -r p; do
            kill "$p" 2>/dev/null
        done
        rm -rf "$ordner"
    ) </dev/null >/dev/null 2>&1 &
    aufsicht_waechter=$!
}

aufsicht_server() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 &
    aufsicht_pid=$!
    aufsicht_server_pids+=("$aufsicht_pid")
    echo "$aufsicht_pid" >>"$aufsicht_ordner/.server"
}

aufsicht_bereit() {
    local ende=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $ende ] || return 1
        sleep 0.05
    done
}

aufsicht_ausfuehren() {
    # In the background, so that a signal reaches the traps while the command runs.
    "$@" <&0 &
    aufsicht_kind=$!
    echo "$aufsicht_kind" >"$aufsicht_ordner/.kind"
    local rc=0
    wait "$aufsicht_kind" || rc=$?
    aufsicht_kind=""
    exit $rc
}
