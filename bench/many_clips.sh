#!/bin/sh
# Opening and compositing one frame of a project of many media clips: time
# and peak resident memory of each case in a process of its own, from
# /usr/bin/time -v. Cases: 1, 100 and 500 clips on one 720 x 576 H.264 file,
# and 500 clips on 50 such files (10 clips each).
#
#   bench/many_clips.sh [BUILD_DIR]
set -eu

build=${1:-build}
bench="$build/bench/bench_many_clips"
[ -x "$bench" ] || { echo "many_clips.sh: $bench not built" >&2; exit 1; }

work=$(mktemp -d /tmp/vellum-many-clips.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

i=0
while [ $i -lt 50 ]; do
    ffmpeg -v error -f lavfi -i "testsrc2=size=720x576:rate=25" -frames:v 250 -pix_fmt yuv420p \
        -c:v libx264 -preset ultrafast -y "$work/m$i.mp4"
    i=$((i + 1))
done

for case in 1/1 100/1 500/1 500/50; do
    VELLUM_MANY_CLIPS_MEDIA=$work /usr/bin/time -v "$bench" \
        --benchmark_filter="BM_OpenAndRenderFrame/$case/" >"$work/out.txt" 2>"$work/time.txt" || {
        cat "$work/out.txt" "$work/time.txt" >&2
        exit 1
    }
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    line=$(grep "BM_OpenAndRenderFrame/$case/" "$work/out.txt")
    ms=$(echo "$line" | awk '{print $2}')
    per_clip=$(echo "$line" | sed -n 's/.*load_ms_per_clip=\([0-9.a-zµ]*\).*/\1/p')
    printf '%-8s clips/files: %9s ms per open + frame, %8s ms load per clip, peak resident %s kB\n' \
        "$case" "$ms" "$per_clip" "$rss"
done
