#!/bin/sh
# Makes the development server's short videos (tools/dev_server/media/*.mp4): a coloured square that
# crosses a plain background, with a quiet tone, encoded as H.264 and AAC by Debian's ffmpeg. The results
# are committed, so a build needs neither this script nor ffmpeg. Run it from the repository's root:
# sh tools/video/make_videos.sh
set -eu
out=tools/dev_server/media
mkdir -p "$out"

make() { # name width height seconds background square
    name=$1 width=$2 height=$3 seconds=$4 background=$5 square=$6
    side=$(( (width < height ? width : height) / 4 ))
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "color=c=$background:s=${width}x${height}:d=$seconds:r=25,format=yuv420p,drawbox=x='mod(t*${width}/$seconds\,${width})':y=(ih-$side)/2:w=$side:h=$side:color=$square@1:t=fill" \
        -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=$seconds,volume=0.2" \
        -c:v libx264 -preset veryslow -crf 32 -pix_fmt yuv420p -c:a aac -b:a 32k -ac 1 \
        -movflags +faststart -shortest "$out/$name"
}

make loom.mp4 640 360 4 0x2D3436 0x6C5CE7
make engine.mp4 360 640 3 0x6C5CE7 0xE17055
