#!/usr/bin/env bash
# Shots of the running client's friend-request road: the desktop contacts pane's add-friend search with a
# seeded account that is not yet a friend found by its number and its result pane; the newer pages that
# nothing opens yet, through the development opener: the request list, the review of a seeded request and the
# add page searching the received requests. Needs xvfb-run and xdotool; the screen is grabbed by the gallery
# program.
#   tools/dev_server/add_friends_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the clicks)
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
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    # The contacts destination of the rail, then the add button beside its search box.
    xdotool mousemove --window "$window" 45 232 click 1
    sleep 2
    xdotool mousemove --window "$window" 450 68 click 1
    sleep 2
    # Barbara Liskov by her number, and a click on the account found.
    xdotool mousemove --window "$window" 150 33 click 1
    xdotool type --delay 80 "100042"
    sleep 3
    xdotool mousemove --window "$window" 150 95 click 1
    sleep 2
    grab add_friend_search_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
# open_shot <png file> <text to type, or ""> <run arguments...>: the client opened on a route, the text typed
# into its focused field, grabbed once it shows.
open_shot() {
    local file="$1" typed="$2"
    shift 2
    xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
        root="$1" wait_seconds="$2" file="$3" typed="$4"
        shift 4
        bash "$root/scripts/run" "$@" &
        run_pid=$!
        sleep "$wait_seconds"
        if [ -n "$typed" ]; then
            xdotool type --delay 80 "$typed"
            sleep 3
        fi
        QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$file"
        kill "$run_pid"
        wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$file" "$typed" "$@"
}
open_shot "$out/new_friends_list_client.png" "" --open /new_friends_list
open_shot "$out/audit_friend_client.png" "" --open /audit-friend --open-argument \
    '{"id": 701, "userId": 10004, "userUUid": "d3f1a001-0000-4000-8000-000000010004", "nickName": "Katherine Johnson", "randomNo": "100004", "desc": "Hello Ada, let us talk about orbits."}'
# The add page's request search finds the seeded requests by their verification texts.
open_shot "$out/add_channel_client.png" "short" --open /add-channel --open-argument '{"type": "add_apply"}'
# The number search finds the seeded service account that is not followed yet, with its follow button.
open_shot "$out/add_channel_service_client.png" "sn302" --open /add-channel
# A friend's settings page reached from his contact page, the block switch turned on and its confirmation
# (after the last client has let go of its instance file).
sleep 5
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" --open /contacts-deatils --open-argument \
        "{\"userId\": 10002, \"userUUid\": \"d3f1a001-0000-4000-8000-000000010002\", \"nickName\": \"Grace Hopper\", \"is_friend\": 1}" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    # The settings icon of the title bar, then the block switch.
    xdotool mousemove --window "$window" 1030 40 click 1
    sleep 2
    xdotool mousemove --window "$window" 1005 176 click 1
    sleep 2
    grab contact_block_confirm_client.png
    # "sure": blocked, the switch stays on.
    xdotool mousemove --window "$window" 533 402 click 1
    sleep 3
    grab contact_blocked_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote the add-friend shots to $out"
