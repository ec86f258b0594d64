#!/usr/bin/env bash
# Installs what is missing, builds Korvelin and starts it.
set -eu
cd "$(dirname "$0")/.."
tools/pakete.sh
# A build folder of its own, so that the test command's folder keeps its tests.
cmake -S . -B build-start -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_TESTS=OFF \
    -DKORVELIN_BENCH=OFF -DKORVELIN_SANITIZE=OFF -DKORVELIN_FUZZ=OFF >/dev/null
cmake --build build-start --target korvelin
exec build-start/korvelin "$@"
