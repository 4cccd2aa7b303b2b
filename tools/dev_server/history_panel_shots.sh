#!/usr/bin/env bash
# Shots of the desktop history panel in the running client: Grace Hopper's conversation opened from the list,
# the header's button at its right end opening the friend pane, the pane's history row opening the panel with
# its list of every message, its search, its date category and a file located in the chat. Needs xvfb-run and xdotool; the screen is
# grabbed by the gallery program.
#   tools/dev_server/history_panel_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks)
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
# A signed-in profile of its own run: messages kept from an earlier run would show twice in the history.
rm -rf "$BUILD_DIR/dev-profile/signed-in"
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    width=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")
    # The second row of the conversation list (under the title and the search box): Grace Hopper.
    xdotool mousemove --window "$window" 200 208 click 1
    sleep 4
    # The header'"'"'s button at its right end opens the friend pane.
    xdotool mousemove --window "$window" $((width - 36)) 40 click 1
    sleep 3
    grab history_friend_pane_client.png
    # The pane'"'"'s "Chat history" row opens the panel (767 by 733, centred in the window).
    xdotool mousemove --window "$window" $((width - 248)) 354 click 1
    sleep 4
    left=$(( (width - 767) / 2 ))
    # The list of every message, the pointer over a row (its link shows): texts, a link, a picture, a file
    # and a reply; further down the videos, then the voice notes and more files. The rows are made as they
    # scroll into view, so the wheel turns a few notches at a time.
    xdotool mousemove --window "$window" $((left + 400)) 300
    sleep 2
    grab history_panel_all_client.png
    wheel() { for _ in $(seq "$1"); do xdotool click 5; sleep 0.15; done; sleep 1.2; }
    wheel 12; wheel 12; wheel 12; wheel 4
    grab history_panel_all_videos_client.png
    wheel 12
    grab history_panel_all_voice_client.png
    # The search box of the text category.
    xdotool mousemove --window "$window" $((left + 300)) 153 click 1
    xdotool type --delay 80 "the"
    sleep 3
    grab history_panel_client.png
    # The date category, second on the bar.
    xdotool mousemove --window "$window" $((left + 240)) 103 click 1
    sleep 3
    grab history_panel_date_client.png
    # The file category, third on the bar: the first file'"'"'s menu at the pointer, then its "locate".
    xdotool mousemove --window "$window" $((left + 383)) 103 click 1
    sleep 3
    xdotool mousemove --window "$window" $((left + 200)) 240 click 3
    sleep 2
    grab history_panel_file_menu_client.png
    # "Locate to chat", first in the menu, which opens beside the pointer: the panel goes and the chat shows
    # the file marked.
    xdotool mousemove --window "$window" $((left + 253)) 264 click 1
    sleep 3
    grab history_panel_file_located_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote the history panel shots to $out"
