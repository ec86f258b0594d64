#!/usr/bin/env bash
# Runs a command with a private PipeWire (pipewire, wireplumber, pipewire-pulse) whose only
# sink is a null sink at 48 kHz, mono, with a fixed quantum, so the real audio path of a
# Debian 12 desktop works on a machine without a sound card. KORVELIN_PW_QUANTUM sets the
# quantum in frames (64 to 1024; default 128).
# As in mit_pulse.sh, KORVELIN_PULSE_DIR names the server's folder (a recording can be made
# from nullsink.monitor there); KORVELIN_AUDIO names the stack. Killed, it ends the command and
# the servers (aufsicht.sh).
set -u
if [ -z "${KORVELIN_PW_BUS:-}" ]; then
    # WirePlumber wants a session bus; this one lives as long as the command.
    exec dbus-run-session -- env KORVELIN_PW_BUS=1 "$0" "$@"
fi
quantum=${KORVELIN_PW_QUANTUM:-128}
. "$(dirname "$0")/aufsicht.sh"
aufsicht_beginnen
d=$aufsicht_ordner
export HOME="$d" XDG_RUNTIME_DIR="$d" XDG_CONFIG_HOME="$d/config" XDG_STATE_HOME="$d/state"
export PIPEWIRE_RUNTIME_DIR="$d" PULSE_RUNTIME_PATH="$d/pulse" PULSE_SERVER="unix:$d/pulse/native"
mkdir -p "$d/config/pipewire/pipewire.conf.d" "$d/config/pipewire/pipewire-pulse.conf.d" "$d/state"
# PulseAudio clients get at least this quantum too (pipewire-pulse's own floor is 256 frames).
cat >"$d/config/pipewire/pipewire-pulse.conf.d/korvelin.conf" <<CONF
pulse.properties = {
    pulse.min.req     = $quantum/48000
    pulse.min.frag    = $quantum/48000
    pulse.min.quantum = $quantum/48000
}
CONF
cat >"$d/config/pipewire/pipewire.conf.d/korvelin.conf" <<CONF
context.properties = {
    default.clock.rate        = 48000
    default.clock.quantum     = $quantum
    default.clock.min-quantum = $quantum
    default.clock.max-quantum = $quantum
}
context.objects = [
    { factory = adapter
      args = {
          factory.name   = support.null-audio-sink
          node.name      = nullsink
          node.description = "Nullsenke"
          media.class    = Audio/Sink
          audio.rate     = 48000
          audio.position = [ MONO ]
          object.linger  = true
          monitor.channel-volumes = true
      }
    }
]
CONF
# Without systemd-logind (a chroot, a container) WirePlumber's Bluetooth monitor cannot watch the
# seat and takes WirePlumber down with it; the null sink needs no seat.
mkdir -p "$d/config/wireplumber/bluetooth.lua.d"
cat >"$d/config/wireplumber/bluetooth.lua.d/80-korvelin.lua" <<'LUA'
bluez_monitor.properties["with-logind"] = false
LUA
# The tone takes PipeWire's own stream; PortAudio, where it is used, and the recorder reach
# PipeWire through ALSA's PulseAudio plugin and pipewire-pulse. (PipeWire's own ALSA plugin,
# pipewire-alsa, conflicts with the pulseaudio package the other tests need.)
cat >"$d/asound.conf" <<'ASOUND'
pcm.!default { type pulse }
ctl.!default { type pulse }
ASOUND
export KORVELIN_AUDIO="PipeWire-Nullsenke, 48 kHz, Quantum $quantum"
export ALSA_CONFIG_PATH="$d/asound.conf"

aufsicht_server "$d/pipewire.log" pipewire
aufsicht_bereit 10 test -S "$d/pipewire-0" || { echo "PipeWire did not start:" >&2; cat "$d/pipewire.log" >&2; exit 1; }
aufsicht_server "$d/wireplumber.log" wireplumber
wireplumber_pid=$aufsicht_pid
aufsicht_server "$d/pipewire-pulse.log" pipewire-pulse
if ! aufsicht_bereit 10 sh -c 'pactl list short sinks | grep -q nullsink' ||
    ! aufsicht_bereit 10 sh -c 'pactl info | grep -q "Default Sink: nullsink"'; then
    pactl set-default-sink nullsink >/dev/null 2>&1
    if ! pactl info 2>/dev/null | grep -q "Default Sink: nullsink"; then
        if ! kill -0 "$wireplumber_pid" 2>/dev/null; then
            echo "WirePlumber ended at once, so PipeWire has no default sink (its log below):" >&2
        else
            echo "PipeWire's null sink is not the default sink:" >&2
        fi
        cat "$d/pipewire.log" "$d/wireplumber.log" "$d/pipewire-pulse.log" >&2
        exit 1
    fi
fi
export KORVELIN_PULSE_DIR="$d"
aufsicht_ausfuehren "$@"
