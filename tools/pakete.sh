#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Usage: tools/pakete.sh [extra packages...]
set -eu
pakete=(
    g++ cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-svg-dev
    portaudio19-dev libasound2-dev libx11-dev libxtst-dev
    libgtest-dev libgmock-dev
    fonts-liberation2
    xvfb xdotool x11-utils x11-xkb-utils x11-xserver-utils
    pulseaudio pulseaudio-utils libasound2-plugins
    pipewire pipewire-pulse wireplumber dbus
    clang clang-format libclang-rt-14-dev time
    dosfstools fusefat
    weston xwayland qt6-wayland
    "$@"
)
fehlend=()
for p in "${pakete[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || fehlend+=("$p")
done
[ ${#fehlend[@]} -eq 0 ] && exit 0
echo "Installing: ${fehlend[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages and not root: run as root or install them: ${fehlend[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${fehlend[@]}"
