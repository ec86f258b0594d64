#!/usr/bin/env bash
# Runs a command in a Wayland session of its own: weston's headless back end with XWayland,
# as GNOME on Debian 12 offers it. WAYLAND_DISPLAY, XDG_RUNTIME_DIR and DISPLAY (XWayland,
# started on the first X client) are set for the command.
set -u
tmp=$(mktemp -d)
chmod 700 "$tmp"
export XDG_RUNTIME_DIR=$tmp
weston --backend=headless-backend.so --xwayland --socket=wayland-korvelin --idle-time=0 \
    --log="$tmp/weston.log" >/dev/null 2>&1 &
weston=$!
anzeige=""
for _ in $(seq 1 200); do
    anzeige=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston.log" 2>/dev/null)
    [ -n "$anzeige" ] && [ -S "$tmp/wayland-korvelin" ] && break
    sleep 0.05
done
if [ -z "$anzeige" ]; then
    echo "weston with XWayland did not start:" >&2
    cat "$tmp/weston.log" >&2
    kill "$weston" 2>/dev/null
    rm -rf "$tmp"
    exit 1
fi
export WAYLAND_DISPLAY=wayland-korvelin DISPLAY=$anzeige
unset QT_QPA_PLATFORM
"$@"
rc=$?
kill "$weston" 2>/dev/null
wait "$weston" 2>/dev/null
rm -rf "$tmp"
exit $rc
