#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as errors and runs
# every test, then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test once more.
set -eu
cd "$(dirname "$0")/.."
tools/pakete.sh
jobs=$(nproc)

echo "== Formatting"
tools/format.sh --check

echo "== Build (warnings as errors)"
# Every option this stage relies on is given, whatever an earlier configure left in the cache.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WERROR=ON \
    -DKORVELIN_TESTS=ON -DKORVELIN_BENCH=ON -DKORVELIN_SANITIZE=OFF -DKORVELIN_FUZZ=OFF >/dev/null
cmake --build build -j "$jobs"
echo "== Tests"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

echo "== Build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVELIN_WERROR=ON \
    -DKORVELIN_SANITIZE=ON -DKORVELIN_TESTS=ON -DKORVELIN_BENCH=OFF -DKORVELIN_FUZZ=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== Tests under the sanitizers"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs"
echo "== Fuzzing (libFuzzer, clang)"
tools/fuzz.sh 30
echo "== All checks passed"
