#!/bin/sh
# A make of 16 layers of 720 x 576 H.264 (bench_many_layers_make): 250 frames
# into MJPEG AVI, each round in a process of its own under /usr/bin/time.
# Prints the wall time, the frames per second and how many cores were busy,
# (user + system) / wall. With KEEP_DIR set, the file made in the last round
# is left there as many_layers.avi (to compare builds byte for byte); with
# CLIPS_DIR set, the clips are made there once and used again by later runs.
#
#   bench/many_layers_make.sh [BUILD_DIR] [ROUNDS]
set -eu

build=${1:-build}
rounds=${2:-3}
bench="$build/bench/bench_many_layers_make"
[ -x "$bench" ] || { echo "many_layers_make.sh: $bench not built" >&2; exit 1; }

work=$(mktemp -d /tmp/vellum-many-layers.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/out"
clips=${CLIPS_DIR:-$work}
mkdir -p "$clips"

# Sixteen different pictures: the two test patterns, turned and coloured.
i=0
while [ $i -lt 16 ]; do
    case $((i % 4)) in
    0) graph="testsrc2=size=720x576:rate=25" ;;
    1) graph="testsrc=size=720x576:rate=25,hflip" ;;
    2) graph="testsrc2=size=720x576:rate=25,vflip,hue=h=$((i * 20))" ;;
    3) graph="testsrc=size=720x576:rate=25,negate" ;;
    esac
    [ -s "$clips/l$i.mp4" ] ||
        ffmpeg -v error -f lavfi -i "$graph" -frames:v 250 -pix_fmt yuv420p -c:v libx264 \
            -preset medium -y "$clips/l$i.mp4"
    i=$((i + 1))
done

printf '%-5s %10s %8s %10s %10s %12s\n' round "wall s" fps "user s" "sys s" "cores busy"
round=1
while [ "$round" -le "$rounds" ]; do
    VELLUM_LAYER_CLIPS=$clips VELLUM_LAYER_OUT=$work/out /usr/bin/time -f '%e %U %S' \
        -o "$work/time.txt" "$bench" --benchmark_format=csv >"$work/bench.txt" 2>/dev/null
    set -- $(cat "$work/time.txt")
    fps=$(awk -F, '/^"BM_ManyLayersMake/ { print $NF }' "$work/bench.txt")
    printf '%-5s %10.2f %8.1f %10.2f %10.2f %12.2f\n' "$round" "$1" "$fps" "$2" "$3" \
        "$(echo "($2 + $3) / $1" | bc -l)"
    round=$((round + 1))
done
if [ -n "${KEEP_DIR:-}" ]; then
    mkdir -p "$KEEP_DIR"
    cp "$work/out/many_layers.avi" "$KEEP_DIR/"
fi
