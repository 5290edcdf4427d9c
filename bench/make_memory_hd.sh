#!/bin/sh
# Peak resident memory of a 1-minute and a 10-minute make of W1 at
# 1920 x 1080 from 1080p clips (overlapped, into H.264 MP4 at "Draft"), from
# /usr/bin/time -v: a make that keeps nothing per frame peaks at the same
# height however long it runs. The long clips repeat a 10-second clip by
# stream copy, so preparing them takes seconds, not an encode of 10 minutes.
#
#   bench/make_memory_hd.sh [BUILD_DIR] [MINUTES...]
set -eu

build=${1:-build}
[ $# -gt 0 ] && shift
bench="$build/bench/bench_w1_make"
[ -x "$bench" ] || { echo "make_memory_hd.sh: $bench not built" >&2; exit 1; }
[ $# -gt 0 ] || set -- 1 10

work=$(mktemp -d /tmp/vellum-make-memory-hd.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

for minutes in "$@"; do
    clips="$work/$minutes"
    mkdir "$clips"
    for clip in "bg testsrc2=size=1920x1080:rate=25" "c2 testsrc=size=1920x1080:rate=25" \
        "c3 color=c=0x00FF00:size=960x1080:rate=25[g];testsrc2=size=960x1080:rate=25[t];[g][t]hstack"; do
        # Each 10-second clip is one group of pictures, so the copies join cleanly.
        name=${clip%% *}
        graph=${clip#* }
        [ -f "$work/$name.mp4" ] ||
            ffmpeg -v error -f lavfi -i "$graph" -frames:v 250 -pix_fmt yuv420p -c:v libx264 \
                -preset ultrafast -g 250 -y "$work/$name.mp4"
        ffmpeg -v error -stream_loop $((minutes * 6 - 1)) -i "$work/$name.mp4" -c copy \
            -y "$clips/$name.mp4"
    done
    VELLUM_W1_CLIPS=$clips VELLUM_W1_LENGTH_MS=$((minutes * 60000)) VELLUM_W1_ROUNDS=1 \
        VELLUM_W1_SIZE_ID=881 \
        /usr/bin/time -v "$bench" --benchmark_filter='BM_W1Make/1/1' >"$work/out.txt" 2>"$work/time.txt"
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    fps=$(sed -n 's/.*fps=\([0-9.]*\).*/\1/p' "$work/out.txt")
    printf '%2d-minute 1080p make: peak resident %s kB, %s fps\n' "$minutes" "$rss" "$fps"
    rm -rf "$clips"
done
