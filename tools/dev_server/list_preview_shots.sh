#!/usr/bin/env bash
# A shot of the running client's conversation list after a conversation was opened from it: the seeded
# one-to-one conversation with Grace Hopper (a click on its row opens it), whose row keeps the preview and the
# time of its newest message and loses its unread badge. Needs xvfb-run and xdotool; the screen is grabbed by
# the gallery program.
#   tools/dev_server/list_preview_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the click)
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
# A signed-in profile of its own run: the conversation's unread messages are those the server seeds.
rm -rf "$BUILD_DIR/dev-profile/signed-in"
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
    root="$1" wait_seconds="$2" out="$3"
    bash "$root/scripts/run" &
    run_pid=$!
    sleep "$wait_seconds"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    # The second row of the conversation list (under the title and the search box): Grace Hopper.
    xdotool mousemove --window "$window" 200 208 click 1
    # The opening reads its page from the server and marks what it shows read.
    sleep 6
    QT_QPA_PLATFORM=xcb "$root/build/tools/murvel_gallery" --grab-screen "$out/list_after_open_client.png"
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
echo "wrote $out/list_after_open_client.png"
