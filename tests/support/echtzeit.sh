# Sourced by the wine stages. Windows runs a program of the high priority class and its audio
# engine above every ordinary process, which wine does not pass on to Linux: where real time
# may be had, these give it to the wine program, its wineserver, the recorder and the test's own
# X and sound servers, so that other work on the machine cannot starve what a test measures.

# Succeeds where real-time scheduling may be had here.
echtzeit_moeglich() { chrt -f 1 true 2>/dev/null; }

# Every thread of process $1 that is not real-time yet gets SCHED_FIFO $2.
echtzeit_heben() {
    local t
    [ -n "${1:-}" ] || return 0
    for t in /proc/"$1"/task/*; do
        t=${t##*/}
        chrt -p "$t" 2>/dev/null | grep -q SCHED_OTHER && chrt -f -p "$2" "$t" >/dev/null 2>&1
    done
    return 0
}

# The servers of mit_xvfb.sh and mit_pulse.sh that this test runs on.
echtzeit_server_heben() {
    echtzeit_heben "${KORVELIN_XVFB_PID:-}" 3
    echtzeit_heben "${KORVELIN_PULSE_PID:-}" 4
}

# Before a raised wine program starts: its own wineserver must be started by it (and so be
# raised with it), and the recorder $1 and the test's servers are raised now.
echtzeit_fuer_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    echtzeit_heben "$1" 4
    echtzeit_server_heben
}
