#!/bin/sh
# W1 side by side: FFmpeg composing the reference picture on one thread from
# raw BGRA frames, then bench_w1 compositing the same arrangement, repeated.
# Both are reported per CPU second (user + system), which a machine shared
# with other work disturbs least, and per wall-clock second.
#
#   bench/w1_ffmpeg.sh [BUILD_DIR] [ROUNDS]
set -eu

build=${1:-build}
rounds=${2:-3}
bench="$build/bench/bench_w1"
[ -x "$bench" ] || { echo "w1_ffmpeg.sh: $bench not built" >&2; exit 1; }

work=$(mktemp -d /tmp/vellum-w1.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

frames=250
make_input() { # name, filter graph giving 720x576
    ffmpeg -v error -f lavfi -i "$2" -frames:v $frames -pix_fmt bgra -c:v rawvideo \
        -y "$work/$1.nut"
}
make_input bg "testsrc2=size=720x576:rate=25"
make_input c2 "testsrc=size=720x576:rate=25"
# The keyed clip: its left half pure green, the colour the key removes.
make_input c3 "color=c=0x00FF00:size=360x576:rate=25[g];testsrc2=size=360x576:rate=25[t];[g][t]hstack"

run_ffmpeg() {
    # The reference command, with -benchmark for the times and -y -nostdin so
    # that writing to /dev/null asks nothing.
    ffmpeg -nostdin -y -benchmark -v info -nostats -threads 1 -i "$work/bg.nut" -threads 1 -i "$work/c2.nut" \
        -threads 1 -i "$work/c3.nut" -filter_threads 1 -filter_complex_threads 1 \
        -filter_complex '[0:v]format=bgra[bg];[1:v]scale=360:288:flags=neighbor,format=bgra,colorchannelmixer=aa=0.5[c2];[2:v]scale=360:288:flags=neighbor,format=bgra,colorkey=0x00FF00:0.3:0.0[c3];[bg][c2]overlay=x=0:y=0:format=rgb[t1];[t1][c3]overlay=x=360:y=288:format=rgb,format=bgra[out]' \
        -map '[out]' -threads 1 -f rawvideo -pix_fmt bgra /dev/null 2>&1 |
        sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\1 \2 \3/p'
}

run_vellum() {
    "$bench" --benchmark_min_time=2 --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_W1/ { print $3, $4 }' # real and CPU time per frame, in us
}

echo "round  ffmpeg fps (cpu, wall)  vellum fps (cpu, wall)  ratio (cpu, wall)"
i=1
while [ "$i" -le "$rounds" ]; do
    set -- $(run_ffmpeg)
    f_cpu=$(echo "$frames / ($1 + $2)" | bc -l)
    f_wall=$(echo "$frames / $3" | bc -l)
    set -- $(run_vellum)
    v_wall=$(echo "1000000 / $1" | bc -l)
    v_cpu=$(echo "1000000 / $2" | bc -l)
    printf '%5d  %9.1f %9.1f     %9.1f %9.1f      %5.2f %5.2f\n' "$i" "$f_cpu" "$f_wall" \
        "$v_cpu" "$v_wall" "$(echo "$v_cpu / $f_cpu" | bc -l)" "$(echo "$v_wall / $f_wall" | bc -l)"
    i=$((i + 1))
done
