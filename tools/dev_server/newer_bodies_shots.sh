#!/usr/bin/env bash
# Shots of the running client with the newer bodies' seeds: the service account's conversation once it sent
# a message of each kind (--service-bodies-after), and the one-to-one conversation scrolled back to the finance
# cards and the replies. Needs xvfb-run and xdotool; the screen is grabbed by the gallery program.
#   tools/dev_server/newer_bodies_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks)
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
out="${1:-$ROOT/docs/screenshots}"
wait_seconds="${MURVEL_SCREENSHOT_WAIT:-32}"
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
mkdir -p "$out"
if [ "${MURVEL_SKIP_BUILD:-0}" != 1 ]; then
    install_packages
    build_all
fi
export MURVEL_SKIP_BUILD=1 MURVEL_DEV_SERVICE_BODIES_AFTER=2
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    # The service account: the second row of the conversation list, under the pinned group.
    xdotool mousemove --window "$window" 200 208 click 1
    sleep 4
    grab service_bodies_client.png
    # Grace Hopper, the third row: the conversation of the replies and the finance cards, a day back.
    xdotool mousemove --window "$window" 200 280 click 1
    sleep 4
    xdotool mousemove --window "$window" 800 400
    # Back past today: the finance cards, then the replies above them.
    for step in $(seq 1 "${MURVEL_SCROLL_STEPS:-68}"); do xdotool click 4; done
    sleep 2
    grab finance_bodies_client.png
    for step in $(seq 1 "${MURVEL_SCROLL_STEPS_MORE:-16}"); do xdotool click 4; done
    sleep 2
    grab reply_bodies_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote $out/service_bodies_client.png, $out/finance_bodies_client.png and $out/reply_bodies_client.png"
