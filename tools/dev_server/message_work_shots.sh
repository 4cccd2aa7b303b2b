#!/usr/bin/env bash
# Shots of the running client with a conversation open: the seeded one-to-one conversation with its pinned
# bar (a click on its row in the conversation list opens it), and the message menu of its newest message.
# Needs xvfb-run and xdotool; the screen is grabbed by the gallery program.
#   tools/dev_server/message_work_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the click)
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
out="${1:-$ROOT/docs/screenshots}"
wait_seconds="${MURVEL_SCREENSHOT_WAIT:-20}"
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
mkdir -p "$out"
if [ "${MURVEL_SKIP_BUILD:-0}" != 1 ]; then
    install_packages
    build_all
fi
export MURVEL_SKIP_BUILD=1
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    # The second row of the conversation list (under the title and the search box): Grace Hopper.
    xdotool mousemove --window "$window" 200 208 click 1
    sleep 4
    QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/pinned_bar_client.png"
    # A secondary press on the newest message opens its menu.
    xdotool mousemove --window "$window" 900 515 click 3
    sleep 2
    QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/menu_client.png"
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote $out/pinned_bar_client.png and $out/menu_client.png"
