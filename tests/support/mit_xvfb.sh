#!/usr/bin/env bash
# Runs a command on its own Xvfb server (1024x768, 24 bit), which it starts and stops.
# The server keeps its keyboard layout between clients (-noreset). Killed, it ends the
# command and the server; even after a SIGKILL a watcher ends both within a second.
set -u
groesse=${KORVELIN_XVFB_SCREEN:-1024x768x24}
. "$(dirname "$0")/aufsicht.sh"
aufsicht_beginnen
tmp=$aufsicht_ordner
exec 3>"$tmp/display"
aufsicht_server "$tmp/xvfb.log" Xvfb -displayfd 3 -screen 0 "$groesse" -noreset -nolisten tcp -ac
xvfb=$aufsicht_pid
exec 3>&-
if ! aufsicht_bereit 5 test -s "$tmp/display"; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
export KORVELIN_XVFB_PID=$xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
aufsicht_ausfuehren "$@"
