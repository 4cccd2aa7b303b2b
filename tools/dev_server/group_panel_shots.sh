#!/usr/bin/env bash
# Shots of the group panel in the running client: the newer conversation page of the seeded large group opened by
# route, its "more" button clicked (Ada is an ordinary member there who may invite). Needs xvfb-run and xdotool;
# the screen is grabbed by the gallery program.
#   tools/dev_server/group_panel_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the click)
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
    bash "$root/scripts/run" --open /chat-new --open-argument \
        "{\"channel\": \"chgpdev502\", \"name\": \"Difference Engine Society\", \"groupId\": \"502\"}" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    width=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: \([0-9]*\)x.*/\1/p")
    # The header'"'"'s "more" button at its right end.
    xdotool mousemove --window "$window" $((width - 36)) 40 click 1
    sleep 4
    grab group_panel_newer_client.png
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote the group panel shots to $out"
