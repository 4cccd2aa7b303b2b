#!/usr/bin/env bash
# Shots of the desktop call window that a development run opens beside the main window
# (--open window:voice_call): the incoming strip of a group call at the top right, the waiting window the
# strip expands to when tapped, and the call window of an answered one-to-one call. The screen is grabbed
# by the gallery program. Needs xvfb-run and xdotool.
#   tools/dev_server/call_window_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before a shot)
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
base='"userId": "10001", "uuid": "ada-uuid", "userRandomId": 10001001, "engineChannel": "dev_call_gallery",
      "token": "t", "shareToken": "s", "avatar": "", "friedModel": [
      {"nickName": "Ada Lovelace", "userId": "10001", "uuid": "ada-uuid", "isJoin": true, "isMute": true},
      {"nickName": "Grace Hopper", "userId": "10002", "uuid": "grace-uuid", "isJoin": true, "isMute": false}]'
strip="{\"data\": {$base, \"isGroup\": true, \"isCallOut\": false, \"nickName\": \"Grace Hopper\",
      \"chatName\": \"Design team\", \"inviteList\": [{\"nickName\": \"Grace Hopper\", \"userId\": \"10002\",
      \"uuid\": \"grace-uuid\"}, {\"nickName\": \"Alan Turing\", \"userId\": \"10003\", \"uuid\": \"alan-uuid\"}]}}"
call="{\"data\": {$base, \"needRing\": true, \"isCallOut\": false, \"nickName\": \"Grace Hopper\",
      \"chatName\": \"Grace Hopper\"}}"
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3" strip="$4" call="$5"
    grab() { QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/$1"; }
    bash "$root/scripts/run" --open window:voice_call --open-argument "$strip" &
    run_pid=$!
    sleep "$wait_seconds"
    grab call_window_strip_client.png
    # A tap on the strip left of its buttons: the strip becomes the waiting window.
    xdotool mousemove 1100 60 click 1
    sleep 3
    grab call_window_waiting_client.png
    kill "$run_pid"
    wait "$run_pid" || true
    bash "$root/scripts/run" --open window:voice_call --open-argument "$call" &
    run_pid=$!
    sleep "$wait_seconds"
    grab call_window_in_call_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out" "$strip" "$call"
echo "wrote the call window shots to $out"
