#!/usr/bin/env bash
# Installs the Debian packages that are missing: by default only what building Korvelin and
# running it need; with --tests also what the tests, benchmarks and tools need.
# Usage: tools/pakete.sh [--tests] [extra packages...]
set -eu
pakete=(
    # Building.
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
    portaudio19-dev libasound2-dev libx11-dev libpipewire-0.3-dev
    # The t quantile of the analysis's confidence intervals (header-only).
    libboost-math-dev
    # Running: the xcb platform plugin, the fonts, ALSA's way to a desktop's sound server.
    qt6-qpa-plugins fonts-liberation2 fonts-dejavu-core libasound2-plugins
)
if [ "${1:-}" = "--tests" ]; then
    shift
    pakete+=(
        git libxtst-dev libgtest-dev libgmock-dev
        xvfb xdotool x11-utils x11-xkb-utils x11-xserver-utils
        pulseaudio pulseaudio-utils
        pipewire pipewire-pulse wireplumber dbus
        clang clang-format libclang-rt-dev time
        libicu-dev nodejs
        dosfstools fusefat e2fsprogs
        weston xwayland qt6-wayland
        # The Korvelin session, started headless.
        cage
        # The analysis's tables read back as a researcher reads them: LibreOffice Calc with
        # German settings, pandas, R; scipy for reference statistics.
        libreoffice-calc libreoffice-l10n-de python3-pandas python3-scipy r-base-core
    )
fi
pakete+=("$@")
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
