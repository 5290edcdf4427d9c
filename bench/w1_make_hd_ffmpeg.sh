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
# alike; the ratios are our frames a second over FFmpeg's. Beside the
# frames a second of the wall clock, each run's frames a second of the CPU
# time it used (user and system): on a machine whose cores are shared with
# other work that is the steadier measure of a one-core run, where the two
# are the same on an idle core.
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

# ffmpeg -benchmark output on stdin: "wall-clock fps, CPU fps".
fps_of() {
    sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\1 \2 \3/p' |
        { read -r u s r; echo "$(echo "$frames / $r" | bc -l) $(echo "$frames / ($u + $s)" | bc -l)"; }
}

ffmpeg_one_core() {
    taskset -c "$cpu" ffmpeg -nostdin -y -benchmark -v info -nostats \
        -threads 1 -i "$work/bg.mp4" -threads 1 -i "$work/c2.mp4" -threads 1 -i "$work/c3.mp4" \
        -filter_threads 1 -filter_complex_threads 1 -filter_complex "$graph" -map '[out]' \
        -threads 1 $encode "$work/ffmpeg-one.mp4" 2>&1 | fps_of
}

ffmpeg_default() {
    ffmpeg -nostdin -y -benchmark -v info -nostats \
        -i "$work/bg.mp4" -i "$work/c2.mp4" -i "$work/c3.mp4" \
        -filter_complex "$graph" -map '[out]' $encode "$work/ffmpeg-default.mp4" 2>&1 | fps_of
}

# The benchmark's CSV row: name, iterations, real ms, process CPU ms, ...;
# printed as "wall-clock fps, CPU fps" of its one make.
ours() { # pipelined (0 or 1), command prefix...
    pipelined=$1
    shift
    VELLUM_W1_CLIPS=$work VELLUM_W1_OUT=$work/out VELLUM_W1_SIZE_ID=881 \
        VELLUM_W1_LENGTH_MS=$length_ms VELLUM_W1_ROUNDS=1 \
        "$@" "$bench" --benchmark_filter="BM_W1Make/1/$pipelined" --benchmark_format=csv \
        2>/dev/null | awk -F, -v n="$frames" '/^"BM_W1Make/ { print n * 1000 / $3, n * 1000 / $4 }'
}

row() { # round, threads, ffmpeg "wall cpu", ours "wall cpu"
    set -- "$1" "$2" $3 $4
    printf '%-5s %-8s %10.1f %10.1f %6.2f   %10.1f %10.1f %6.2f\n' "$1" "$2" "$3" "$5" \
        "$(echo "$5 / $3" | bc -l)" "$4" "$6" "$(echo "$6 / $4" | bc -l)"
}

printf '%-5s %-8s %10s %10s %6s   %10s %10s %6s\n' round threads "ffmpeg" "vellum" ratio \
    "ffmpeg" "vellum" ratio
printf '%-5s %-8s %29s   %29s\n' "" "" "(frames a second, wall clock)" "(frames a second of CPU)"
round=1
while [ "$round" -le "$rounds" ]; do
    f1=$(ffmpeg_one_core)
    v1=$(ours 0 taskset -c "$cpu")
    fd=$(ffmpeg_default)
    vd=$(ours 1 env)
    row "$round" one "$f1" "$v1"
    row "$round" default "$fd" "$vd"
    round=$((round + 1))
done
# The file is 1920 x 1080 H.264 at a level x264 chose for that size.
ffprobe -v error -select_streams v:0 -show_entries stream=width,height,profile,level,nb_frames \
    -of compact=p=0 "$work/out/mp4-pipelined.mp4"
