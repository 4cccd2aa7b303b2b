#!/usr/bin/env bash
# Shots of the history's periphery in the running client, each opened by the development opener: the preview
# window on a seeded picture with the pointer over a side zone and on a seeded video waiting for its download,
# the photo editor on a picture file, the drop page, and the document preview of the development server's PDF
# once the download page saved it (down_file_shots.sh, run before this). Needs xvfb-run, xdotool and ImageMagick.
#   tools/dev_server/history_periphery_shots.sh [output folder]   (MURVEL_SCREENSHOT_WAIT: seconds before a shot)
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

# shoot <png file> <hover: 1 moves the pointer over the newest window's left zone> [run arguments...]
shoot() {
    local file="$1" hover="$2"
    shift 2
    xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
        root="$1" wait_seconds="$2" file="$3" hover="$4"
        shift 4
        bash "$root/scripts/run" "$@" &
        run_pid=$!
        sleep "$wait_seconds"
        if [ "$hover" = 1 ]; then
            window=$(xdotool search --onlyvisible --name "." | tail -1)
            xdotool windowactivate --sync "$window" 2>/dev/null || true
            eval "$(xdotool getwindowgeometry --shell "$window")"
            xdotool mousemove $((X + 100)) $((Y + HEIGHT / 2))
            sleep 1
            import -window "$window" "$file"
        else
            import -window root "$file.full.png"
            convert "$file.full.png" -trim +repage "$file"
            rm -f "$file.full.png"
        fi
        kill "$run_pid"
        wait "$run_pid" || true' _ "$ROOT" "$wait_seconds" "$file" "$hover" "$@"
    echo "wrote $file"
}

channel="chdev_10001_10002"
picture='{\"sendType\": 0, \"type\": 1, \"url\": \"/dev/files/harbour.png\", \"previous\": false, \"next\": true}'
shoot "$out/pc_preview_window_client.png" 1 --open window:preview --open-argument \
    "{\"channel\": \"$channel\", \"currentUrl\": \"/dev/files/harbour.png\", \"previewData\": \"$picture\"}"
video='{\"sendType\": 0, \"type\": 0, \"url\": \"/dev/files/loom.mp4\", \"placeholder\": \"/dev/files/loom-cover.png\"}'
shoot "$out/pc_preview_video_client.png" 0 --open window:preview --open-argument \
    "{\"channel\": \"$channel\", \"currentUrl\": \"/dev/files/loom.mp4\", \"previewData\": \"$video\"}"
shoot "$out/edit_photo_client.png" 0 --open /edit_photo_page --open-argument \
    "{\"file\": \"$ROOT/docs/screenshots/preview_viewer.png\"}"
shoot "$out/drop_client.png" 0 --open /drop
notes="$BUILD_DIR/dev-profile/signed-in/documents/file/engine-notes_0042.pdf"
if [ -f "$notes" ]; then
    shoot "$out/file_preview_client.png" 0 --open /file-preview --open-argument \
        "{\"title\": \"engine-notes.pdf\", \"path\": \"$notes\"}"
else
    echo "no downloaded engine-notes.pdf: run tools/dev_server/down_file_shots.sh first" >&2
fi
