#!/usr/bin/env bash
# Runs a command with a private PulseAudio server whose only sink is a null sink
# (44.1 kHz mono), so the real audio path works on a machine without a sound card.
# ALSA's default device goes to that server. KORVELIN_PULSE_DIR names the server's folder
# for the command (a recording can be made from nullsink.monitor there). Killed, it ends the
# command and the server; even after a SIGKILL a watcher ends both within a second.
set -u
d=$(mktemp -d)
pulse="" kind="" waechter=""
aufraeumen() {
    [ -n "$kind" ] && kill "$kind" 2>/dev/null
    [ -n "$waechter" ] && kill "$waechter" 2>/dev/null
    if [ -n "$pulse" ]; then
        kill "$pulse" 2>/dev/null
        wait "$pulse" 2>/dev/null
    fi
    rm -rf "$d"
}
trap aufraeumen EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
export HOME="$d" XDG_RUNTIME_DIR="$d" PULSE_SERVER="unix:$d/native"
cat >"$d/asound.conf" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND
export ALSA_CONFIG_PATH="$d/asound.conf"
pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    -L "module-native-protocol-unix socket=$d/native auth-anonymous=1" \
    -L "module-null-sink sink_name=nullsink rate=44100 channels=1" \
    >"$d/pulse.log" 2>&1 &
pulse=$!
selbst=$$
(
    while kill -0 "$selbst" 2>/dev/null; do sleep 1; done
    [ -s "$d/kind" ] && kill "$(cat "$d/kind")" 2>/dev/null
    kill "$pulse" 2>/dev/null
    rm -rf "$d"
) </dev/null >/dev/null 2>&1 &
waechter=$!
for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done
if ! pactl info >/dev/null 2>&1; then
    echo "PulseAudio did not start:" >&2
    cat "$d/pulse.log" >&2
    exit 1
fi
export KORVELIN_PULSE_DIR="$d"
export KORVELIN_PULSE_PID=$pulse
# In the background, so that a signal reaches the traps while the command runs.
"$@" <&0 &
kind=$!
echo "$kind" >"$d/kind"
wait "$kind"
rc=$?
kind=""
exit $rc
