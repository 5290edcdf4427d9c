#!/bin/sh
# The make of W1 at 1920 x 1080 beside FFmpeg: three 1080p H.264 clips
# composited as W1 (the background full frame, one clip at half size and half
# opacity at the top left, one keyed on green at half size at the bottom
# right) and encoded to H.264 MP4 (x264 ultrafast, CRF 28), in one run:
#
#   one core   FFmpeg with every thread option at 1, bench_w1_make handing
#              each picture to the plug-in on the make's own thread; both
#              pinned to one CPU (taskset), so no helper thread of either
#              side counts
#   default    both as they start without options: FFmpeg with its own
#              thread choices, bench_w1_make overlapping the encoding with
#              compositing the next frame
#
# Rounds alternate the four runs so that a busy machine slows all of them
# alike; the ratios are our frames a second over FFmpeg's.
#
#   bench/w1_make_hd_ffmpeg.sh [BUILD_DIR] [ROUNDS] [FRAMES]
set -eu

build=${1:-build}
rounds=${2:-2}
frames=${3:-250}
bench="$build/bench/bench_w1_make"
[ -x "$bench" ] || { echo "w1_make_hd_ffmpeg.sh: $bench not built" >&2; exit 1; }
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')

work=$(mktemp -d /tmp/vellum-w1-make-hd.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/out"

length_ms=$((frames * 40))
make_clip() { # name, filter graph giving 1920x1080
    ffmpeg -v error -f lavfi -i "$2" -frames:v "$frames" -pix_fmt yuv420p -c:v libx264 \
        -preset medium -y "$work/$1.mp4"
}
make_clip bg "testsrc2=size=1920x1080:rate=25"
make_clip c2 "testsrc=size=1920x1080:rate=25"
# The keyed clip: its left half pure green, the colour the key removes.
make_clip c3 "color=c=0x00FF00:size=960x1080:rate=25[g];testsrc2=size=960x1080:rate=25[t];[g][t]hstack"

graph='[0:v]format=bgra[bg];[1:v]scale=960:540:flags=neighbor,format=bgra,colorchannelmixer=aa=0.5[c2];[2:v]scale=960:540:flags=neighbor,format=bgra,colorkey=0x00FF00:0.3:0.0[c3];[bg][c2]overlay=x=0:y=0:format=rgb[t1];[t1][c3]overlay=x=960:y=540:format=rgb,format=bgra[out]'
encode='-c:v libx264 -preset ultrafast -crf 28 -pix_fmt yuv420p'

seconds_of() { # ffmpeg -benchmark output on stdin: the wall-clock seconds
    sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\3/p'
}

ffmpeg_one_core() {
    taskset -c "$cpu" ffmpeg -nostdin -y -benchmark -v info -nostats \
        -threads 1 -i "$work/bg.mp4" -threads 1 -i "$work/c2.mp4" -threads 1 -i "$work/c3.mp4" \
        -filter_threads 1 -filter_complex_threads 1 -filter_complex "$graph" -map '[out]' \
        -threads 1 $encode "$work/ffmpeg-one.mp4" 2>&1 | seconds_of |
        { read -r s; echo "$frames / $s" | bc -l; }
}

ffmpeg_default() {
    ffmpeg -nostdin -y -benchmark -v info -nostats \
        -i "$work/bg.mp4" -i "$work/c2.mp4" -i "$work/c3.mp4" \
        -filter_complex "$graph" -map '[out]' $encode "$work/ffmpeg-default.mp4" 2>&1 | seconds_of |
        { read -r s; echo "$frames / $s" | bc -l; }
}

ours() { # pipelined (0 or 1), command prefix...
    pipelined=$1
    shift
    VELLUM_W1_CLIPS=$work VELLUM_W1_OUT=$work/out VELLUM_W1_SIZE_ID=881 \
        VELLUM_W1_LENGTH_MS=$length_ms VELLUM_W1_ROUNDS=1 \
        "$@" "$bench" --benchmark_filter="BM_W1Make/1/$pipelined" --benchmark_format=csv \
        2>/dev/null | awk -F, '/^"BM_W1Make/ { print $NF }'
}

printf '%-5s %-8s %12s %12s %8s\n' round threads "ffmpeg fps" "vellum fps" ratio
round=1
while [ "$round" -le "$rounds" ]; do
    f1=$(ffmpeg_one_core)
    v1=$(ours 0 taskset -c "$cpu")
    fd=$(ffmpeg_default)
    vd=$(ours 1 env)
    printf '%-5s %-8s %12.1f %12.1f %8.2f\n' "$round" "one" "$f1" "$v1" "$(echo "$v1 / $f1" | bc -l)"
    printf '%-5s %-8s %12.1f %12.1f %8.2f\n' "$round" "default" "$fd" "$vd" "$(echo "$vd / $fd" | bc -l)"
    round=$((round + 1))
done
# The file is 1920 x 1080 H.264 at a level x264 chose for that size.
ffprobe -v error -select_streams v:0 -show_entries stream=width,height,profile,level,nb_frames \
    -of compact=p=0 "$work/out/mp4-pipelined.mp4"
