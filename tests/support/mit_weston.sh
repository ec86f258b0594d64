#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: weston's headless back end with XWayland,
# as GNOME on Debian 12 offers it. WAYLAND_DISPLAY, XDG_RUNTIME_DIR and DISPLAY (XWayland,
# started on the first X client) are set for the command. Killed, it ends the command and
# weston (aufsicht.sh).
set -u
. "$(dirname "$0")/aufsicht.sh"
aufsicht_beginnen
tmp=$aufsicht_ordner
export XDG_RUNTIME_DIR=$tmp
# XWayland's socket folder: an X server makes it itself, weston does not, so on a machine where
# no X server has run yet (a fresh root, a container) weston would fail to bind its display.
if [ ! -d /tmp/.X11-unix ]; then
    mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
fi
aufsicht_server /dev/null weston --backend=headless-backend.so --xwayland \
    --socket=wayland-korvelin --idle-time=0 --log="$tmp/weston.log"
anzeige=""
xwayland_bereit() {
    anzeige=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston.log" 2>/dev/null)
    [ -n "$anzeige" ] && [ -S "$tmp/wayland-korvelin" ]
}
if ! aufsicht_bereit 10 xwayland_bereit; then
    echo "weston with XWayland did not start:" >&2
    cat "$tmp/weston.log" >&2
    exit 1
fi
export WAYLAND_DISPLAY=wayland-korvelin DISPLAY=$anzeige
unset QT_QPA_PLATFORM
aufsicht_ausfuehren "$@"
