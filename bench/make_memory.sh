#!/bin/sh
# Peak resident memory of a 1-minute and a 10-minute make of arrangement W1
# (overlapped, into MJPEG AVI), from /usr/bin/time -v. A make that allocates
# nothing per frame peaks at the same height however long it runs.
#
#   bench/make_memory.sh [BUILD_DIR]
set -eu

build=${1:-build}
bench="$build/bench/bench_w1_make"
[ -x "$bench" ] || { echo "make_memory.sh: $bench not built" >&2; exit 1; }

work=$(mktemp -d /tmp/vellum-make-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

for minutes in 1 10; do
    clips="$work/$minutes"
    mkdir "$clips"
    frames=$((minutes * 60 * 25))
    for clip in "bg testsrc2=size=720x576:rate=25" "c2 testsrc=size=720x576:rate=25" \
        "c3 color=c=0x00FF00:size=360x576:rate=25[g];testsrc2=size=360x576:rate=25[t];[g][t]hstack"; do
        set -- $clip
        ffmpeg -v error -f lavfi -i "$2" -frames:v $frames -pix_fmt yuv420p -c:v libx264 \
            -preset ultrafast -y "$clips/$1.mp4"
    done
    VELLUM_W1_CLIPS=$clips VELLUM_W1_LENGTH_MS=$((minutes * 60000)) VELLUM_W1_ROUNDS=1 \
        /usr/bin/time -v "$bench" --benchmark_filter='BM_W1Make/0/1' >"$work/out.txt" 2>"$work/time.txt"
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    fps=$(sed -n 's/.*fps=\([0-9.]*\).*/\1/p' "$work/out.txt")
    printf '%2d-minute make: peak resident %s kB, %s fps\n' "$minutes" "$rss" "$fps"
    rm -rf "$clips"
done
