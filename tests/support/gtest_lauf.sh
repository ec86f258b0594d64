#!/usr/bin/env bash
# Runs a GoogleTest program as CTest's test. A run that passed but skipped tests ends with 77,
# which CTest (SKIP_RETURN_CODE) then reports as skipped: a skip must never count as a pass.
# A failure stays a failure, whatever was skipped beside it (CTest's SKIP_REGULAR_EXPRESSION
# would turn it into a skip).
# Usage: gtest_lauf.sh PROGRAM [ARGUMENTS...]
set -u
ausgabe=$(mktemp)
trap 'rm -f "$ausgabe"' EXIT
# Into a file, shown once the program has ended: a pipe and its reader beside a real-time test
# were seen to cost it its deadlines on two cores.
"$@" >"$ausgabe" 2>&1
rc=$?
cat "$ausgabe"
if [ "$rc" -eq 0 ] && grep -q '^\[  SKIPPED \] ' "$ausgabe"; then
    echo "GoogleTest hat Tests übersprungen: als übersprungen gemeldet" >&2
    exit 77
fi
exit "$rc"
