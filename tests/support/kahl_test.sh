#!/usr/bin/env bash
# The servers of the tests come up on a machine as bare as a debootstrap root or a CI container:
# no systemd-logind (/run/systemd hidden behind an empty tmpfs) and no X server run before (an
# empty /tmp), in a mount namespace of this test's own. Needs root and a root folder that is a
# mount point (unshare -m; a chroot is none, and there the test has nothing to add); exit 77
# otherwise.
set -u
hier=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "needs root and mount namespaces" >&2
    exit 77
fi
# Runs the command in the remaining arguments in such a namespace. This folder's scripts stay
# reachable at /mnt/kahl even when the source tree lies below /tmp (a clone made there): the
# bind and the tmpfs beneath it exist in the namespace only.
kahl() {
    unshare -m bash -c 'quelle=$1
                        shift
                        [ ! -d /run/systemd ] || mount -t tmpfs kahl /run/systemd || exit 1
                        mount -t tmpfs kahl /mnt && mkdir /mnt/kahl &&
                            mount --bind "$quelle" /mnt/kahl || exit 1
                        mount -t tmpfs kahl /tmp || exit 1
                        exec "$@"' _ "$hier" "$@"
}
fehler=0
pruefen() {
    local name=$1 erwartet=$2
    shift 2
    local ausgabe
    if ! ausgabe=$(kahl "$@" 2>&1) || ! grep -q "$erwartet" <<<"$ausgabe"; then
        echo "FEHLER: $name kommt ohne systemd-logind und ohne /tmp/.X11-unix nicht hoch:" >&2
        echo "$ausgabe" >&2
        fehler=1
    fi
}
# The null sink must be there and be the default one.
pruefen mit_pipewire.sh "Default Sink: nullsink" /mnt/kahl/mit_pipewire.sh pactl info
pruefen mit_pulse.sh "Default Sink: nullsink" /mnt/kahl/mit_pulse.sh pactl info
# XWayland must answer on the display weston names.
pruefen mit_weston.sh "vendor string" /mnt/kahl/mit_weston.sh sh -c 'xdpyinfo -display "$DISPLAY"'
pruefen mit_xvfb.sh "vendor string" /mnt/kahl/mit_xvfb.sh sh -c 'xdpyinfo -display "$DISPLAY"'
exit $fehler
