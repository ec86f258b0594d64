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
