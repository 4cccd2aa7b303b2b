#!/usr/bin/env bash
# Shots of a call that connects in the running client: the server and the client run in the call network
# (MURVEL_DEV_CALL_NETWORK=1), Ada calls Grace from their conversation, and Grace, the development peer, joins
# a few seconds later with her tone and her shared test picture; then the call is minimised to its bubble.
# Needs xvfb-run, xdotool and root (or user namespaces) for the network namespace; the screen is grabbed by the
# gallery program.
#   tools/dev_server/call_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the first click)
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
out="${1:-$ROOT/docs/screenshots}"
wait_seconds="${MURVEL_SCREENSHOT_WAIT:-20}"
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
mkdir -p "$out"
if [ "${MURVEL_SKIP_BUILD:-0}" != 1 ]; then
    install_packages
    build_all
fi
export MURVEL_SKIP_BUILD=1 MURVEL_DEV_CALL_NETWORK=1 MURVEL_DEV_PEER=10002 MURVEL_DEV_PEER_AFTER=3 MURVEL_DEV_PEER_SHARES=1
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    # Grace'"'"'s row (the second of the list), then the input bar'"'"'s call button at its right end.
    xdotool mousemove --window "$window" 200 211 click 1
    sleep 3
    xdotool mousemove --window "$window" 1033 623 click 1
    # The peer joins 3 s after the call starts; her picture needs a few seconds more.
    sleep 10
    grab dev_call_connected.png
    # The shrink button at the top left: the call floats as its bubble above the conversation.
    xdotool mousemove --window "$window" 33 28 click 1
    sleep 3
    grab dev_call_connected_bubble.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote the connected call shots to $out"
