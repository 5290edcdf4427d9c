#!/bin/sh
# Plays arrangement W1 in real time for its 10 seconds through the window's
# playing path, sound to the silent sink: three H.264 clips of 720 x 576 at
# 25 fps, the background with a stereo tone so that the mix runs too.
#
#   bench/w1_play.sh [BUILD_DIR] [ROUNDS]
#
# Prints, per round, the frames shown and dropped (of 250), the compositing
# time per frame (wall and the worker's own processor time), the worst one, and
# the cores the program kept busy. On a quiet machine no frame is dropped.
set -eu

build=${1:-build}
rounds=${2:-1}
bench="$build/bench/bench_w1_play"
[ -x "$bench" ] || { echo "w1_play.sh: $bench not built" >&2; exit 1; }

work=$(mktemp -d /tmp/vellum-w1-play.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

frames=250
make_clip() { # name, filter graph giving 720x576, extra arguments...
    name=$1
    graph=$2
    shift 2
    ffmpeg -v error -f lavfi -i "$graph" "$@" -frames:v $frames -pix_fmt yuv420p -c:v libx264 \
        -preset medium -y "$work/$name.mp4"
}
make_clip bg "testsrc2=size=720x576:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100,aformat=channel_layouts=stereo" \
    -t 10 -c:a aac -shortest
make_clip c2 "testsrc=size=720x576:rate=25"
make_clip c3 "color=c=0x00FF00:size=360x576:rate=25[g];testsrc2=size=360x576:rate=25[t];[g][t]hstack"

printf '%-5s %6s %8s %12s %12s %10s %10s %6s %8s\n' round shown dropped "ms a frame" "cpu ms" "worst ms" "sound s" cores load
round=1
while [ "$round" -le "$rounds" ]; do
    VELLUM_AUDIO_SINK=null VELLUM_W1_CLIPS=$work "$bench" --benchmark_format=json 2>/dev/null |
        awk -v r="$round" '
            /"shown"/        { gsub(/[ ,]/, ""); split($0, a, ":"); shown = a[2] }
            /"dropped"/      { gsub(/[ ,]/, ""); split($0, a, ":"); dropped = a[2] }
            /"ms_per_frame"/ { gsub(/[ ,]/, ""); split($0, a, ":"); ms = a[2] }
            /"cpu_ms_per_frame"/ { gsub(/[ ,]/, ""); split($0, a, ":"); cpu = a[2] }
            /"worst_ms"/     { gsub(/[ ,]/, ""); split($0, a, ":"); worst = a[2] }
            /"sound_s"/      { gsub(/[ ,]/, ""); split($0, a, ":"); sound = a[2] }
            /"cores_busy"/   { gsub(/[ ,]/, ""); split($0, a, ":"); cores = a[2] }
            END { printf "%-5s %6d %8d %12.2f %12.2f %10.2f %10.2f %6.2f", r, shown, dropped, ms, cpu, worst, sound, cores }'
    printf ' %8s\n' "$(cut -d' ' -f1 /proc/loadavg)"
    round=$((round + 1))
done
