#!/usr/bin/env bash
# A sound server of its own for one client: a PulseAudio daemon whose default output is a null sink (the
# "speaker", heard through its monitor) and whose default input carries a sine tone (the "microphone": the
# monitor of a second null sink that a sine generator plays into, which keeps the short latency a real
# microphone has; PulseAudio's own sine source delivers in bursts of up to 2 s). Nothing
# of the machine's own sound is touched: the daemon listens on a socket in the given folder only.
#
#   dev_sound.sh start <folder> <frequency>   starts it; prints the PULSE_SERVER value a client needs
#   dev_sound.sh stop <folder>                stops it
#   dev_sound.sh record <folder> <seconds> <file>
#                                             records the speaker's monitor (48 kHz, mono, s16le, raw)
#   dev_sound.sh frequency <file>             prints the dominant frequency (Hz) of the last second of a
#                                             recording, or "silent"
#
# A client started with PULSE_SERVER=unix:<folder>/native plays into that speaker and records that tone.
set -euo pipefail

command="${1:-}"
folder="${2:-}"

server_of() { echo "unix:$1/native"; }

start() {
    local frequency="$1"
    command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; return 1; }
    mkdir -p "$folder/runtime" "$folder/state"
    chmod 700 "$folder/runtime"
    stop_daemon 2>/dev/null || true
    cat >"$folder/daemon.pa" <<EOF
load-module module-native-protocol-unix socket=$folder/native auth-anonymous=1
load-module module-null-sink sink_name=speaker
load-module module-null-sink sink_name=microphone
load-module module-sine sink=microphone frequency=$frequency
set-default-sink speaker
set-default-source microphone.monitor
EOF
    # No system bus, no session, no real devices: a private daemon that never exits on idle.
    PULSE_RUNTIME_PATH="$folder/runtime" PULSE_STATE_PATH="$folder/state" HOME="$folder" \
        pulseaudio -n -F "$folder/daemon.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disable-shm=yes --log-target=file:"$folder/daemon.log" </dev/null >/dev/null 2>&1 &
    echo $! >"$folder/pid"
    for _ in $(seq 50); do
        if PULSE_SERVER="$(server_of "$folder")" pactl info >/dev/null 2>&1; then
            server_of "$folder"
            return 0
        fi
        sleep 0.1
    done
    echo "the sound server in $folder did not start (log: $folder/daemon.log)" >&2
    stop_daemon
    return 1
}

stop_daemon() {
    [ -f "$folder/pid" ] || return 0
    local pid
    pid=$(cat "$folder/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$folder/pid"
}

record() {
    local seconds="$1" file="$2"
    # Counted in bytes: parec stopped by a signal loses what it had not written yet.
    PULSE_SERVER="$(server_of "$folder")" parec -d speaker.monitor --raw --format=s16le --rate=48000 \
        --channels=1 2>/dev/null | head -c $((seconds * 96000)) >"$file" || true
}

frequency() {
    python3 - "$1" <<'EOF'
import math, struct, sys
data = open(sys.argv[1], "rb").read()
samples = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])[-48000:]
# Every sixth sample of the last second: 8 kHz is enough for tones below 4 kHz.
samples = [s / 32768.0 for s in samples[::6]]
rate = 8000.0
if not samples or math.sqrt(sum(s * s for s in samples) / len(samples)) < 0.001:
    print("silent")
    sys.exit(0)
best, best_power = 0, -1.0
for step in range(10, 800):
    f = step * 5.0
    c = 2 * math.cos(2 * math.pi * f / rate)
    p = q = 0.0
    for s in samples:
        p, q = s + c * p - q, p
    power = p * p + q * q - c * p * q
    if power > best_power:
        best, best_power = f, power
print(int(best))
EOF
}

case "$command" in
start) start "${3:?frequency}" ;;
stop) stop_daemon ;;
record) record "${3:?seconds}" "${4:?file}" ;;
frequency) frequency "$folder" ;;
*)
    sed -n '2,13p' "$0" >&2
    exit 2
    ;;
esac
