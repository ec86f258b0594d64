#!/usr/bin/env bash
# Installs what is missing, checks the formatting and that every path the documents name exists,
# builds with GCC with warnings as errors and runs every test, builds with clang likewise and
# runs every test but the real-time ones, then builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test once more, fuzzes, and last builds for Windows
# and runs its unit tests and a whole run under wine.
# Usage: tools/test.sh [--last | --zwei-kerne]   (--last keeps one busy loop per core running
# beside it all, as on a loaded laboratory PC or CI machine; --zwei-kerne runs it all on two
# CPUs, as on a small laboratory PC or CI machine with two cores)
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--zwei-kerne" ]; then
    # The first two CPUs this shell may use ("0-3,8" as taskset lists them).
    kerne=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
        while IFS=- read -r von bis; do seq "$von" "${bis:-$von}"; done | head -n 2 | paste -sd,)
    echo "== On two CPUs: $kerne"
    exec taskset -c "$kerne" "$0"
fi
jobs=$(nproc)
if [ "${1:-}" = "--last" ]; then
    schleifen=()
    for _ in $(seq "$jobs"); do
        (while :; do :; done) &
        schleifen+=($!)
    done
    trap 'kill "${schleifen[@]}" 2>/dev/null' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    echo "== $jobs busy loops beside every stage"
elif [ $# -gt 0 ]; then
    echo "Usage: tools/test.sh [--last | --zwei-kerne]" >&2
    exit 2
fi
tools/pakete.sh --tests
tools/bids-validator.sh --installieren

# ctest in the build folder $1 with the further options given; its output also goes to
# $1/ctest.log, in which a skipped fault test that must run as root fails the command.
tests_laufen() {
    local ordner=$1
    shift
    set -o pipefail
    ctest --test-dir "$ordner" --output-on-failure --no-tests=error -j "$jobs" "$@" |
        tee "$ordner/ctest.log"
    set +o pipefail
    tools/pflichttests.sh "$ordner/ctest.log"
}

echo "== Formatting"
tools/format.sh --check
echo "== Paths named in README.md and docs/"
tools/dokupfade.sh

echo "== Build (warnings as errors)"
# Each stage configures from its preset (CMakePresets.json), which gives every option the stage
# relies on, whatever an earlier configure left in the cache.
cmake --preset gcc >/dev/null
cmake --build build -j "$jobs"
echo "== Tests"
tests_laufen build

echo "== Build with clang (warnings as errors)"
# clang warns of what GCC lets pass (unused private fields, for one).
cmake --preset clang >/dev/null
cmake --build build-clang -j "$jobs"
echo "== Tests of the clang build (all but the real-time ones)"
tests_laufen build-clang -LE echtzeit

echo "== Build (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset asan >/dev/null
cmake --build build-asan -j "$jobs"
echo "== Tests under the sanitizers"
tests_laufen build-asan
echo "== Fuzzing (libFuzzer, clang)"
tools/fuzz.sh 30
echo "== Windows (mingw-w64 cross build, tests under wine)"
tools/windows-test.sh
echo "== All checks passed"
