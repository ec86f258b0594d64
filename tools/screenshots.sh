#!/usr/bin/env bash
# Takes screenshots of the setup window and of each state of the trial window (ready, test
# interval with dots, pause, finished) on a private Xvfb into docs/screenshots/*.png.
# Usage: tools/screenshots.sh [build folder, default build]
set -eu
cd "$(dirname "$0")/.."
wurzel=$PWD
bau=${1:-build}
tools/pakete.sh --tests imagemagick
if [ ! -x "$bau/korvelin" ]; then
    cmake -S . -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$bau" --target korvelin
fi
mkdir -p docs/screenshots
export KORVELIN_BAU="$wurzel/$bau" KORVELIN_ZIEL="$wurzel/docs/screenshots"
[ "${bau#/}" != "$bau" ] && KORVELIN_BAU=$bau

exec tests/support/mit_pulse.sh tests/support/mit_xvfb.sh bash -eu -c '
ordner=$(mktemp -d)
cp "$KORVELIN_BAU/korvelin" "$ordner/"
"$ordner/korvelin" >/dev/null 2>&1 &
pid=$!
trap "kill $pid 2>/dev/null; rm -rf $ordner" EXIT
bild() { import -window root "$KORVELIN_ZIEL/$1.png"; }
until xdotool search --onlyvisible --name "^Korvelin\$" >/dev/null 2>&1; do sleep 0.1; done
fenster=$(xdotool search --onlyvisible --name "^Korvelin\$" | head -n1)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$fenster")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$KORVELIN_ZIEL/setup.png"
xdotool key ctrl+a; xdotool type "Anna Beispiel"
xdotool key Tab Tab ctrl+a 3 Tab ctrl+a 5 Tab ctrl+a 2
xdotool mousemove --window "$fenster" 216 192 click 1
until xdotool search --onlyvisible --name "^Korvelin - Versuch\$" >/dev/null 2>&1; do sleep 0.1; done
sleep 0.5
bild versuch-bereit
xdotool key Return
sleep 1.3
xdotool key 4 1 3
sleep 0.2
bild versuch-test
sleep 3
bild versuch-pause
until [ -f "$ordner/Auswertungen/Anna Beispiel.csv" ]; do sleep 0.1; done
sleep 1
bild versuch-beendet
xdotool key KP_Add
sleep 0.3
'
