#!/usr/bin/env bash
# GoogleTest's skips in CTest: a program that passed with skipped tests is reported as skipped
# (gtest_lauf.sh ends with 77), one that failed stays failed whatever it skipped; and the test
# command's check (tools/pflichttests.sh) fails a run as root in which a fault test that needs
# root was skipped.
# Usage: uebersprungen_test.sh GTEST_LAUF PFLICHTTESTS
set -u
lauf=$1 pflicht=$2
fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}
# Output of a GoogleTest program, its exit status, the status gtest_lauf.sh must end with.
while IFS='|' read -r name ausgabe status erwartet; do
    "$lauf" bash -c "printf '$ausgabe'; exit $status" >/dev/null 2>&1
    rc=$?
    [ "$rc" -eq "$erwartet" ] || fehler "$name: Status $rc statt $erwartet"
done <<'FAELLE'
bestanden|[  PASSED  ] 3 tests.\n|0|0
uebersprungen|[  PASSED  ] 2 tests.\n[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] A.B\n|0|77
gescheitert und uebersprungen|[  SKIPPED ] 1 test, listed below:\n[  FAILED  ] 1 test, listed below:\n|1|1
gescheitert|[  FAILED  ] 1 test, listed below:\n|1|1
nur erwaehnt|Text mit [  SKIPPED ] mitten drin\n|0|0
FAELLE
echo "gtest_lauf.sh: Übersprungenes übersprungen, Gescheitertes gescheitert"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# A ctest log, whether the check runs as root, whether it must fail.
while IFS='|' read -r name zeilen root scheitert; do
    printf "$zeilen" >"$log"
    KORVELIN_ALS_ROOT=$root "$pflicht" "$log" >/dev/null 2>&1
    rc=$?
    if [ "$scheitert" = ja ]; then
        [ "$rc" -ne 0 ] || fehler "$name: nicht abgelehnt"
    else
        [ "$rc" -eq 0 ] || fehler "$name: abgelehnt ($rc)"
    fi
done <<'FAELLE'
root alles bestanden| 1/3 Test #39: DateifehlerTest ..........   Passed    4.6 sec\n|0|nein
root Fehlertest uebersprungen| 1/3 Test #39: DateifehlerTest ..........***Skipped   0.1 sec\n|0|ja
root eingefroren uebersprungen|12/44 Test #42: SperreEingefroren ........***Skipped   0.1 sec\n|0|ja
root anderer Test uebersprungen| 2/3 Test #20: test_wayland_weston ......***Skipped   0.1 sec\n|0|nein
ohne root Fehlertest uebersprungen| 1/3 Test #39: DateifehlerTest ..........***Skipped   0.1 sec\n|1000|nein
FAELLE
echo "tools/pflichttests.sh: übersprungene Fehlertests als root abgelehnt"
