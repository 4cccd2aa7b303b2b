#!/usr/bin/env bash
# Shots of the newer layout's history pages in the running client, opened with Ada's conversation with Grace
# Hopper: the search home with its shortcuts and with results, the date page and the file page from its
# shortcuts, the image-and-video page with its toolbar, the picture page in selection mode with its bar, and
# a file row swiped to its actions.
# Needs xvfb-run and xdotool; the screen is grabbed by the gallery program.
#   tools/dev_server/newer_history_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks)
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
# A signed-in profile of its own run: messages kept from an earlier run name an earlier server's files.
rm -rf "$BUILD_DIR/dev-profile/signed-in"
conversation='{"channel": "chdev_10001_10002"}'
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3" conversation="$4"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" --open /search-histroy-message --open-argument "$conversation" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    width=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")
    grab newer_search_home_client.png
    # The search field, then a word that many of the seeded messages hold.
    xdotool windowfocus --sync "$window"
    xdotool mousemove --window "$window" $((width / 2)) 28 click 1
    xdotool type --delay 80 "the"
    sleep 3
    grab newer_search_results_client.png
    xdotool key --window "$window" ctrl+a BackSpace
    sleep 1
    # The shortcuts: "date" is the first row under the search row, "file" the fourth, 36 apart.
    xdotool mousemove --window "$window" 80 84 click 1
    sleep 4
    grab newer_search_calendar_client.png
    # The title bar'"'"'s back arrow, then the file shortcut.
    xdotool mousemove --window "$window" 28 39 click 1
    sleep 3
    xdotool mousemove --window "$window" 80 192 click 1
    sleep 4
    grab newer_file_history_client.png
    xdotool mousemove --window "$window" 28 39 click 1
    sleep 3
    # The picture shortcut opens the image-and-video page of the pictures: select, then the first tile.
    xdotool mousemove --window "$window" 80 120 click 1
    sleep 4
    xdotool mousemove --window "$window" $((width - 26)) 39 click 1
    sleep 1
    xdotool mousemove --window "$window" 60 150 click 1
    sleep 2
    grab newer_image_video_toolbar_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out" "$conversation"
# The first client goes with its display, a moment later.
sleep 5
# The picture page, which nothing in the client opens, on a display of its own (a client outlives its run
# command until its display goes): select, then two tiles.
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3" conversation="$4"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" --open /search-picture --open-argument "$conversation" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    width=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")
    xdotool mousemove --window "$window" $((width - 49)) 28 click 1
    sleep 1
    xdotool mousemove --window "$window" 100 150 click 1
    sleep 1
    xdotool mousemove --window "$window" $((width / 4 + 100)) 150 click 1
    sleep 2
    grab newer_picture_select_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out" "$conversation"
sleep 5
# The file page from the search home on a display of its own: the first row dragged aside to its three
# actions. ("location" goes to the chat of the open conversation; opened by route, the page has none.)
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3" conversation="$4"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" --open /search-histroy-message --open-argument "$conversation" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    width=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")
    xdotool mousemove --window "$window" 80 192 click 1
    sleep 4
    # The first file row, under the title bar and the first month header.
    row=156
    xdotool mousemove --window "$window" $((width - 60)) $row mousedown 1
    for step in $(seq 10); do xdotool mousemove --window "$window" $((width - 60 - step * 20)) $row; sleep 0.05; done
    xdotool mouseup 1
    sleep 1.5
    grab newer_file_row_actions_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out" "$conversation"
echo "wrote the newer history shots to $out"
