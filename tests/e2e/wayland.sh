#!/usr/bin/env bash
# The real program in a Wayland session (weston's headless back end with XWayland), with the
# session's variables as GNOME sets them and Qt's own Wayland plugin installed, as on a
# desktop: it still comes up on XWayland (the lock and the keys' times need X11), its setup
# window shows, and it ends in order. (The notice before the first run is test_wayland_weston's: keys sent
# through XWayland reach a window there only when weston happens to focus it.)
# Usage (in mit_weston.sh and mit_pulse.sh): wayland.sh KORVELIN
set -u
programm=$1
ordner=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$ordner"' EXIT
. "$(dirname "$0")/../support/x_hilfen.sh"
[ -n "${WAYLAND_DISPLAY:-}" ] || fehler "keine Wayland-Sitzung"
export XDG_SESSION_TYPE=wayland

cp "$programm" "$ordner/korvelin"
"$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
pid=$!
warten 20 sichtbar Korvelin ||
    { cat "$ordner/ausgabe.log" >&2; fehler "Setup-Fenster erscheint nicht auf XWayland"; }
sleep 0.5
kill -0 "$pid" 2>/dev/null || fehler "Programm endet von selbst"
kill -TERM "$pid"
wait "$pid"
rc=$?
pid=""
[ $rc -eq 143 ] || { cat "$ordner/ausgabe.log" >&2; fehler "Programm endet mit $rc"; }
echo "Wayland-Sitzung: bestanden"
