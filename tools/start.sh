#!/usr/bin/env bash
# Installs what is missing, builds Korvelin and starts it.
set -eu
cd "$(dirname "$0")/.."
tools/pakete.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=OFF >/dev/null
cmake --build build --target korvelin
exec build/korvelin "$@"
