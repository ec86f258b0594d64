#!/usr/bin/env bash
# Runs a command on its own Xvfb server (1024x768, 24 bit), which it starts and stops.
# The server keeps its keyboard layout between clients (-noreset). Killed, it ends the
# command and the server; even after a SIGKILL a watcher ends both within a second.
set -u
groesse=${KORVELIN_XVFB_SCREEN:-1024x768x24}
tmp=$(mktemp -d)
xvfb="" kind="" waechter=""
aufraeumen() {
    [ -n "$kind" ] && kill "$kind" 2>/dev/null
    [ -n "$waechter" ] && kill "$waechter" 2>/dev/null
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap aufraeumen EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 "$groesse" -noreset -nolisten tcp -ac >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
selbst=$$
(
    while kill -0 "$selbst" 2>/dev/null; do sleep 1; done
    [ -s "$tmp/kind" ] && kill "$(cat "$tmp/kind")" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    rm -rf "$tmp"
) </dev/null >/dev/null 2>&1 &
waechter=$!
for _ in $(seq 1 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
if [ ! -s "$tmp/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
export KORVELIN_XVFB_PID=$xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# In the background, so that a signal reaches the traps while the command runs.
"$@" <&0 &
kind=$!
echo "$kind" >"$tmp/kind"
wait "$kind"
rc=$?
kind=""
exit $rc
