#!/usr/bin/env bash
# Shots of a conversation with what floats over it in the running client: Grace Hopper's conversation with her
# text of two lines and one typed with Ctrl+Enter, the floating message button beside the list's scroll bar;
# then her history panel open when the seeded group calls: the banner over the panel, the answered call's room in
# front of it, and, once the call is minimised, the panel back with the call bubble clear of the input's call
# button. Needs xvfb-run, xdotool and ImageMagick's "import".
#   tools/dev_server/chat_call_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks)
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
out="${1:-$ROOT/docs/screenshots}"
wait_seconds="${MURVEL_SCREENSHOT_WAIT:-20}"
command -v xdotool >/dev/null || { echo "xdotool is needed (apt-get install xdotool)" >&2; exit 1; }
command -v import >/dev/null || { echo "ImageMagick's import is needed (apt-get install imagemagick)" >&2; exit 1; }
mkdir -p "$out"
if [ "${MURVEL_SKIP_BUILD:-0}" != 1 ]; then
    install_packages
    build_all
fi
# A signed-in profile of its own run: texts kept from an earlier run would show twice.
rm -rf "$BUILD_DIR/dev-profile/signed-in"
export MURVEL_SKIP_BUILD=1 MURVEL_DEV_SHOW_FLOATING=1 MURVEL_DEV_SAY=$'line one\nline two' MURVEL_DEV_SAY_AFTER=8
export MURVEL_DEV_GROUP_CALL_AFTER=$((wait_seconds + 22))
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    grab() { import -window root "$out/$1.full.png"; convert "$out/$1.full.png" -trim +repage "$out/$1"; rm -f "$out/$1.full.png"; }
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    width=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")
    height=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p")
    # The second row of the conversation list: Grace Hopper, whose text of two lines has arrived.
    xdotool mousemove --window "$window" 200 208 click 1
    sleep 4
    # A text of two lines typed into the input: Ctrl+Enter breaks the line, Enter sends.
    xdotool mousemove --window "$window" $((width - 300)) $((height - 80)) click 1
    xdotool type --delay 60 "first line"
    xdotool key ctrl+Return
    xdotool type --delay 60 "second line"
    xdotool key Return
    sleep 3
    grab chat_line_breaks_client.png
    # The friend pane, then its "Chat history" row: the history panel.
    xdotool mousemove --window "$window" $((width - 36)) 40 click 1
    sleep 3
    xdotool mousemove --window "$window" $((width - 248)) 354 click 1
    # The group calls while the panel is open.
    sleep 14
    grab call_banner_over_history_client.png
    # The banner'"'"'s answer button, at the right end of its card (360 wide, centred at the top).
    xdotool mousemove --window "$window" $(( (width - 360) / 2 + 326 )) 44 click 1
    sleep 6
    grab call_room_over_history_client.png
    # The room'"'"'s shrink button at the top left: the panel is back, the bubble floats over the page.
    xdotool mousemove --window "$window" 33 28 click 1
    sleep 3
    grab call_bubble_over_history_client.png
    # The panel closed by a click on its barrier and the friend pane by a click on the conversation beside it:
    # the bubble rests under the input'"'"'s toolbar, its call button free.
    xdotool mousemove --window "$window" 40 $((height - 20)) click 1
    sleep 2
    xdotool mousemove --window "$window" 600 $((height - 220)) click 1
    sleep 2
    grab call_bubble_input_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote the conversation and call shots to $out"
