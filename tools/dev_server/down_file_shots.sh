#!/usr/bin/env bash
# Shots of the running client's download page, opened by route for a seeded file: before the download and
# after a click on its button (the development server serves the file). Needs xvfb-run, xdotool and
# ImageMagick.
#   tools/dev_server/down_file_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before the click)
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
    bash "$root/scripts/run" --open /down-file --open-argument \
        "{\"fileName\": \"engine-notes.pdf\", \"filePath\": \"/dev/files/engine-notes.pdf\", \"fileSize\": 34, \"timeToken\": \"17000000000000042\"}" &
    run_pid=$!
    sleep "$wait_seconds"
    import -window root "$out/down_file_client.png.full.png"
    window=$(xdotool search --onlyvisible --name "." | tail -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The button, centred under the size line.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + 360)) sleep 0.3 click 1
    sleep 5
    import -window root "$out/down_file_client_after.png.full.png"
    kill "$run_pid"
    wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$out"
for shot in down_file_client down_file_client_after; do
    convert "$out/$shot.png.full.png" -trim +repage "$out/$shot.png"
    rm -f "$out/$shot.png.full.png"
    echo "wrote $out/$shot.png"
done
