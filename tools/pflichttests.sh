#!/usr/bin/env bash
# Fails when a test that needs root (loop devices, a frozen file system, chattr, mounts, the
# Korvelin session started as another user) was skipped in a ctest run whose output is in the
# file $1, and the command runs as root, as in CI: there a skip would otherwise pass unnoticed.
# Usage: tools/pflichttests.sh CTEST_LOG
set -u
pflichttests='DateifehlerTest|ErgebnisablageTest|SperreEingefroren|FrischArbeitsordner|KorvelinSitzung'
[ "${KORVELIN_ALS_ROOT:-$(id -u)}" = 0 ] || exit 0
if grep -E "Test +#[0-9]+: ($pflichttests) .*Skipped" "$1" >&2; then
    echo "FEHLER: Fehlertests, die als root laufen müssen, wurden übersprungen (oben)" >&2
    exit 1
fi
exit 0
