#!/usr/bin/env bash
# A shot of the running client with the media viewer opened from the chat: Grace Hopper's conversation,
# scrolled up to the seeded pictures, and a click on one of them. Needs xvfb-run and xdotool; the screen is
# grabbed by the gallery program.
#   tools/dev_server/preview_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks;
#   MURVEL_PREVIEW_SCROLL: wheel steps up to the pictures; MURVEL_PREVIEW_AT: "x y" of the picture clicked)
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
out="${1:-$ROOT/docs/screenshots}"
wait_seconds="${MURVEL_SCREENSHOT_WAIT:-20}"
scroll="${MURVEL_PREVIEW_SCROLL:-40}"
at="${MURVEL_PREVIEW_AT:-760 300}"
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
mkdir -p "$out"
if [ "${MURVEL_SKIP_BUILD:-0}" != 1 ]; then
    install_packages
    build_all
fi
export MURVEL_SKIP_BUILD=1
rm -rf "$BUILD_DIR/dev-profile/signed-in"
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3" scroll="$4" at="$5"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    # Grace Hopper, the second row of the conversation list.
    xdotool mousemove --window "$window" 200 208 click 1
    sleep 4
    xdotool mousemove --window "$window" 860 400 click --repeat "$scroll" --delay 60 4
    sleep 3
    [ -n "${MURVEL_PREVIEW_EXPLORE:-}" ] && grab preview_explore_client.png
    xdotool mousemove --window "$window" $at click 1
    sleep 4
    grab preview_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out" "$scroll" "$at"
echo "wrote $out/preview_client.png"
