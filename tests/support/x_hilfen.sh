# Helpers for the shell tests that drive the real program by X events; sourced, not run.
# Needs $xgriff (the xgriff tool) to be set by the test before it calls gesperrt or frei.

fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}
# Waits up to $1 seconds until the command in the remaining arguments succeeds.
warten() {
    local grenze=$1
    shift
    local ende=$((SECONDS + grenze))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $ende ] || return 1
        sleep 0.02
    done
}
sichtbar() { xdotool search --onlyvisible --name "^$1\$"; }
unsichtbar() { ! xdotool search --onlyvisible --name "^$1\$"; }
# A second X client cannot grab the keyboard now (without waiting for it to come free).
gesperrt() { [ "$("$xgriff" --warte 0)" = "gesperrt" ]; }
frei() { [ "$("$xgriff")" = "frei" ]; }
tippen() { xdotool key --delay 40 "$@"; }
# Closes the setup window as a window manager would ($schliessen) and waits up to 5 s for the
# program ($pid) to end; its exit status is then for the caller's `wait`.
programmSchliessen() {
    "$schliessen" Korvelin >/dev/null || fehler "Setup-Fenster zum Schließen nicht gefunden"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$pid" 2>/dev/null && fehler "Programm endet nach dem Schließen nicht"
    return 0
}
# The results file of the short run these tests type (2 trials of 3 s, pauses of 5 s, sequence
# 41324) for the name $1 with $2 single errors in trial 1, compared with the file $3; on a
# difference both are shown byte for byte and the test fails with the message $4.
kurzlaufPruefen() {
    local erwartet
    erwartet=$(mktemp)
    printf '%s\r\n' \
        "Proband:,$1" \
        "Sequenz:,41324" \
        "Dauer des Testintervalls:, 3" \
        "Dauer des Pausenintervalls:, 5" \
        "Anzahl der Wiederholungen:, 2" \
        "" \
        "Durchgang,Sequenzen insgesamt,korrekte Sequenzen,Einzelfehler" \
        " 1, 2, 2, $2" \
        " 2, 1, 1, 1" \
        "" \
        "Summen:,=Summe(B8:B9),=Summe(C8:C9),=Summe(D8:D9)" >"$erwartet"
    if ! cmp "$erwartet" "$3"; then
        echo "erwartet:" >&2
        od -c "$erwartet" >&2
        echo "geschrieben:" >&2
        od -c "$3" >&2
        rm -f "$erwartet"
        fehler "$4"
    fi
    rm -f "$erwartet"
}
