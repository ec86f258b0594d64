#!/usr/bin/env bash
# The Windows stage of the test command: builds the Windows zip and the unit tests for Windows
# (tools/windows.sh --tests), runs every unit test under wine on a private Xvfb and PulseAudio
# null sink, then a whole run of korvelin.exe from the zip (tests/windows/ende_zu_ende_wine.sh)
# and korvelin-auswertung.exe from the zip on a small study (tests/windows/auswertung_wine.sh)
# and a short korvelin-pruefung.exe (tests/windows/pruefung_wine.sh).
# It never skips: whatever keeps it from running makes it fail with the reason.
# Needs the Linux build in build/ (tools/test.sh makes it) for the X tools of the whole run and
# the Linux evaluation program to compare with.
# Usage: tools/windows-test.sh
set -eu
cd "$(dirname "$0")/.."
wurzel=$(pwd)

tools/pakete.sh --tests wine wine64 xvfb xdotool pulseaudio pulseaudio-utils unzip fonts-liberation2
command -v wine >/dev/null || {
    echo "FEHLER: wine fehlt" >&2
    exit 1
}

zip=$(tools/windows.sh --tests | tail -n1)
[ -f "$zip" ] || {
    echo "FEHLER: kein Windows-Zip gebaut" >&2
    exit 1
}
liste=build-windows/windows-tests.txt
[ -s "$liste" ] || {
    echo "FEHLER: keine Windows-Tests gebaut ($liste fehlt)" >&2
    exit 1
}
# The Linux build's X tools for the whole run (tools/test.sh has configured build/ already).
[ -f build/build.ninja ] || cmake --preset gcc >/dev/null
cmake --build build --target xfolge fensterschliessen tonspur korvelin-auswertung auswertung_beispiel \
    >/dev/null || {
    echo "FEHLER: die Werkzeuge des Linux-Builds (xfolge, fensterschliessen, tonspur," \
        "korvelin-auswertung, auswertung_beispiel) bauen nicht" >&2
    exit 1
}
for werkzeug in build/tests/tastenzeiten/xfolge build/tests/e2e/fensterschliessen build/tests/windows/tonspur \
    build/auswertung/korvelin-auswertung build/tests/auswertung/auswertung_beispiel; do
    [ -x "$werkzeug" ] || {
        echo "FEHLER: $werkzeug fehlt (Linux-Build)" >&2
        exit 1
    }
done

abhaengigkeiten=$(tools/windows-abhaengigkeiten.sh alles)
qt=$(echo "$abhaengigkeiten" | grep '/qt-')

# Windows keeps file names in Unicode; wine stores them in the bytes of the Unix character set,
# so in the POSIX locale a name such as "Jörg" cannot be created at all.
case "$(locale charmap 2>/dev/null)" in
UTF-8) ;;
*) export LC_ALL=C.UTF-8 ;;
esac

# One wine prefix for the stage, made afresh: Arial and Courier New, which Windows has and
# wine does not, are given the metric-compatible Liberation faces.
export WINEPREFIX=$wurzel/build-windows/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
vorbereiten() {
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'Liberation Mono' /f >/dev/null
    wineserver -w
}
export -f vorbereiten
tests/support/mit_xvfb.sh bash -c vorbereiten || {
    echo "FEHLER: wine-Umgebung lässt sich nicht einrichten" >&2
    exit 1
}
[ -f "$WINEPREFIX/system.reg" ] || {
    echo "FEHLER: wine-Umgebung unvollständig ($WINEPREFIX)" >&2
    exit 1
}

# The unit tests find Qt's and the compiler's DLLs through WINEPATH, Qt's plugins beside Qt.
laufzeit=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
export WINEPATH="Z:$qt/bin;Z:$laufzeit;Z:/usr/x86_64-w64-mingw32/lib"
export QT_PLUGIN_PATH="Z:$qt/plugins"

einheitstests() {
    . tests/support/echtzeit.sh
    local name qpa art exe fehlgeschlagen=() aufnahme ausgabe umgebung echtzeit
    while read -r name qpa art exe; do
        [ -n "$name" ] || continue
        echo "-- $name (wine, $qpa)"
        aufnahme=
        echtzeit=()
        if [ "$name" = portaudioton_test ]; then
            # The recorder is a Linux program: started here, the test reads what it wrote.
            aufnahme=$KORVELIN_PULSE_DIR/aufnahme.wav
            parec -d nullsink.monitor --latency-msec=10 --file-format=wav --format=s16le \
                --channels=1 --rate=44100 "$aufnahme" </dev/null &
            local parec=$!
            # Windows runs its audio engine at high priority, which wine does not pass on to
            # Linux: the test, the recorder and the sound server get real time, as the Linux
            # test gives them, so that other work on the machine cannot starve the recording.
            if echtzeit_moeglich; then
                echtzeit=(chrt -f 4)
                echtzeit_fuer_wine "$parec"
            fi
        fi
        umgebung=()
        if [ "$name" = ton_ohne_geraet_test ]; then
            # Wine's audio drivers read the Linux environment of the process, which the test
            # cannot change from inside: a dead PulseAudio server and ALSA without a card.
            umgebung=(PULSE_SERVER="unix:/nonexistent/tot" ALSA_CONFIG_PATH=/dev/null)
        fi
        # QTest writes to the console only where Windows gives it one: into a file instead.
        ausgabe=()
        [ "$art" = qtest ] && ausgabe=(-o "Z:$exe.log,txt")
        # The many-tones suite starts the Linux recorder itself, which a Windows program cannot;
        # the recording above serves the suite that reads it from outside.
        [ "$name" = portaudioton_test ] && ausgabe=(--gtest_filter=-VieleToene.*)
        rm -f "$exe.log" "$exe.konsole"
        if ! env "${umgebung[@]}" KORVELIN_AUFNAHME="$aufnahme" QT_QPA_PLATFORM="$qpa" timeout 900 "${echtzeit[@]}" wine "$exe" \
            "${ausgabe[@]}" </dev/null >>"$exe.konsole" 2>&1; then
            fehlgeschlagen+=("$name")
            cat "$exe.konsole" "$exe.log" 2>/dev/null | grep -v 'FS volume label' | tail -n 60
        else
            cat "$exe.konsole" "$exe.log" 2>/dev/null | grep -E '^\[  PASSED  \]|^Totals:' || true
        fi
        [ -n "$aufnahme" ] && kill "$parec" 2>/dev/null && wait "$parec" 2>/dev/null
        # The other tests get a wineserver at normal priority again.
        [ ${#echtzeit[@]} -gt 0 ] && { wineserver -k 2>/dev/null || true; }
    done
    wineserver -k 2>/dev/null || true
    if [ ${#fehlgeschlagen[@]} -gt 0 ]; then
        echo "FEHLER: Windows-Einheitstests gescheitert: ${fehlgeschlagen[*]}" >&2
        return 1
    fi
}
export -f einheitstests

echo "== Windows unit tests under wine ($(wc -l <"$liste") programs)"
tests/support/mit_xvfb.sh tests/support/mit_pulse.sh bash -c einheitstests <"$liste"

echo "== Whole run of korvelin.exe under wine"
unset WINEPATH QT_PLUGIN_PATH
tests/support/mit_pulse.sh tests/support/mit_xvfb.sh tests/windows/ende_zu_ende_wine.sh \
    "$wurzel/$zip" build/tests/tastenzeiten/xfolge build/tests/e2e/fensterschliessen \
    build/tests/windows/tonspur
echo "== korvelin-auswertung.exe under wine"
tests/support/mit_xvfb.sh tests/windows/auswertung_wine.sh "$wurzel/$zip" \
    build/auswertung/korvelin-auswertung build/tests/auswertung/auswertung_beispiel
echo "== korvelin-pruefung.exe under wine"
tests/support/mit_pulse.sh tests/support/mit_xvfb.sh tests/windows/pruefung_wine.sh "$wurzel/$zip"
echo "== Windows stage passed"
