#!/usr/bin/env bash
# Installs what is missing, builds Korvelin, copies the program into a portable folder outside
# the build folders (default ~/Korvelin, or the folder given as KORVELIN_ORDNER) and starts
# it there, so that its results (Auswertungen beside the program) outlive every rebuild.
set -eu
cd "$(dirname "$0")/.."
tools/pakete.sh
# A build folder of its own (preset start), so that the test command's folder keeps its tests.
cmake --preset start >/dev/null
cmake --build build-start --target korvelin
ordner=${KORVELIN_ORDNER:-$HOME/Korvelin}
install -D -m 755 build-start/korvelin "$ordner/korvelin"
echo "Korvelin: $ordner/korvelin, Ergebnisse in $ordner/Auswertungen"
exec "$ordner/korvelin" "$@"
