#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a short time from
# its corpus in tests/fuzz/corpus/<target>/. New inputs that widen the coverage go to
# build-fuzz/funde/<target>/; a crash leaves its input in build-fuzz/ and fails the script.
# Usage: tools/fuzz.sh [seconds per target, default 30]
set -eu
cd "$(dirname "$0")/.."
sekunden=${1:-30}
ziele=(EinstellungenFuzz BewertungFuzz AuswertungLesenFuzz)

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${ziele[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for ziel in "${ziele[@]}"; do
    echo "-- $ziel, $sekunden s"
    funde=build-fuzz/funde/$ziel
    mkdir -p "$funde"
    # The kept corpus is only read; what the run finds lands in its own folder.
    (cd build-fuzz && "./tests/fuzz/$ziel" -max_total_time="$sekunden" -timeout=5 \
        -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 \
        "../$funde" "../tests/fuzz/corpus/$ziel") 2>&1 | tail -n 15
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "$ziel: failure, see above" >&2; exit 1; }
done
echo "== Fuzzing passed"
