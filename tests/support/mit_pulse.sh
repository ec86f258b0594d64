#!/usr/bin/env bash
# Runs a command with a private PulseAudio server whose only sink is a null sink
# (44.1 kHz mono), so the real audio path works on a machine without a sound card.
# KORVELIN_SENKENRATE sets another rate for the sink: its clock counts whole microseconds per
# block it takes, so at 44.1 kHz it runs up to some hundred ppm fast, by an amount that changes
# with the sizes of the blocks clients write; at 250 kHz every frame is 4 µs and it keeps time.
# ALSA's default device goes to that server. KORVELIN_PULSE_DIR names the server's folder
# for the command (a recording can be made from nullsink.monitor there). Killed, it ends the
# command and the server; even after a SIGKILL a watcher ends both within a second. The server's
# log is KORVELIN_PULSE_DIR/pulse.log.
set -u
. "$(dirname "$0")/aufsicht.sh"
aufsicht_beginnen
d=$aufsicht_ordner
export HOME="$d" XDG_RUNTIME_DIR="$d" PULSE_SERVER="unix:$d/native"
cat >"$d/asound.conf" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND
export ALSA_CONFIG_PATH="$d/asound.conf"
# At debug level the server logs every underrun of a client's stream ("Implicit underrun of
# '...'"): the only sign of samples that reached it too late, which the client never hears of.
aufsicht_server "$d/pulse.log" pulseaudio --daemonize=no -n --log-level=debug --log-meta=0 \
    --exit-idle-time=-1 \
    --use-pid-file=no --disallow-exit \
    -L "module-native-protocol-unix socket=$d/native auth-anonymous=1" \
    -L "module-null-sink sink_name=nullsink rate=${KORVELIN_SENKENRATE:-44100} channels=1"
pulse=$aufsicht_pid
if ! aufsicht_bereit 5 pactl info; then
    echo "PulseAudio did not start:" >&2
    cat "$d/pulse.log" >&2
    exit 1
fi
export KORVELIN_PULSE_DIR="$d"
export KORVELIN_PULSE_PID=$pulse
aufsicht_ausfuehren "$@"
