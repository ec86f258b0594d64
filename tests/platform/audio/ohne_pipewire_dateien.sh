#!/usr/bin/env bash
# Runs the test program $1 where PipeWire's library is installed but not its configuration
# files (hidden behind empty folders in a mount namespace of its own), as on a PC that has the
# package's dependencies only. Needs root and a root folder that is a mount point; exit 77
# otherwise.
set -u
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "needs root and mount namespaces" >&2
    exit 77
fi
exec unshare -m bash -c 'for d in /usr/share/pipewire /etc/pipewire; do
                             [ ! -d "$d" ] || mount -t tmpfs leer "$d" || exit 1
                         done
                         exec "$@"' _ "$@"
