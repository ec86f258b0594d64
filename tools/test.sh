#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with GCC with warnings as errors and
# runs every test, builds with clang likewise and runs every test but the real-time ones, then
# builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test once
# more, and fuzzes.
set -eu
cd "$(dirname "$0")/.."
tools/pakete.sh
jobs=$(nproc)

echo "== Formatting"
tools/format.sh --check

echo "== Build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== Tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Build with clang (warnings as errors)"
# clang warns of what GCC lets pass (unused private fields, for one).
CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVELIN_WERROR=ON >/dev/null
cmake --build build-clang -j "$jobs"
echo "== Tests of the clang build (all but the real-time ones)"
ctest --test-dir build-clang --output-on-failure -j "$jobs" -LE echtzeit

echo "== Build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_WERROR=ON \
    -DKORVELIN_SANITIZE=ON -DKORVELIN_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== Tests under the sanitizers"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "== Fuzzing (libFuzzer, clang)"
tools/fuzz.sh 30
echo "== All checks passed"
