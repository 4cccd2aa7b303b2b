#!/usr/bin/env bash
# Shots of the running client's chat area: the seeded account's conversation list in its row states, the
# one-to-one conversation with its transfer and top-up cards (a click on its row opens it), a search with
# results, and the emoji popup over the input bar. Needs xvfb-run and xdotool; the screen is grabbed by the
# gallery program.
#   tools/dev_server/chat_area_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks)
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
# A signed-in profile of its own run: messages kept from an earlier run are dated by that run's clock.
rm -rf "$BUILD_DIR/dev-profile/signed-in"
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    grab chat_area_list_client.png
    # The second row of the conversation list (under the title and the search box): Grace Hopper.
    xdotool mousemove --window "$window" 200 208 click 1
    sleep 4
    # Up the conversation to its transfer and top-up cards.
    xdotool mousemove --window "$window" 860 400 click --repeat 9 --delay 100 4
    sleep 2
    grab chat_area_money_client.png
    xdotool mousemove --window "$window" 860 400 click --repeat 30 --delay 30 5
    sleep 1
    # The emoji button of the input bar.
    xdotool mousemove --window "$window" 516 622 click 1
    sleep 2
    grab chat_area_emoji_client.png
    xdotool key --window "$window" Escape
    xdotool mousemove --window "$window" 860 300 click 1
    sleep 1
    # A keyword in the search box over the list.
    xdotool mousemove --window "$window" 200 72 click 1
    xdotool type --delay 80 "card"
    sleep 3
    grab chat_area_search_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote the chat area shots to $out"
