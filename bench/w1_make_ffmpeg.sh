#!/bin/sh
# The make of W1 side by side with FFmpeg: three H.264 clips composited as W1
# and encoded to MJPEG AVI (quantizer 3) and to H.264 MP4 (ultrafast, CRF 28),
# FFmpeg on one thread and with its own thread choices, then bench_w1_make on
# one thread and overlapped. ratio1 and ratio2 are our two modes over FFmpeg
# on one thread, ratio3 the overlapped make (the program's own) over FFmpeg
# with its default threads. The files of the two make modes are compared
# byte for byte.
#
#   bench/w1_make_ffmpeg.sh [BUILD_DIR] [ROUNDS]
#
# "one thread" is the make handing each picture to the plug-in itself;
# "overlapped" encodes frame n while frame n + 1 is composited. On two cores
# the media plug-in gives x264 at "Draft" one thread (all cores but the
# compositor's).
set -eu

build=${1:-build}
rounds=${2:-3}
bench="$build/bench/bench_w1_make"
[ -x "$bench" ] || { echo "w1_make_ffmpeg.sh: $bench not built" >&2; exit 1; }

work=$(mktemp -d /tmp/vellum-w1-make.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/out"

frames=250
make_clip() { # name, filter graph giving 720x576
    ffmpeg -v error -f lavfi -i "$2" -frames:v $frames -pix_fmt yuv420p -c:v libx264 \
        -preset medium -y "$work/$1.mp4"
}
make_clip bg "testsrc2=size=720x576:rate=25"
make_clip c2 "testsrc=size=720x576:rate=25"
# The keyed clip: its left half pure green, the colour the key removes.
make_clip c3 "color=c=0x00FF00:size=360x576:rate=25[g];testsrc2=size=360x576:rate=25[t];[g][t]hstack"

graph='[0:v]format=bgra[bg];[1:v]scale=360:288:flags=neighbor,format=bgra,colorchannelmixer=aa=0.5[c2];[2:v]scale=360:288:flags=neighbor,format=bgra,colorkey=0x00FF00:0.3:0.0[c3];[bg][c2]overlay=x=0:y=0:format=rgb[t1];[t1][c3]overlay=x=360:y=288:format=rgb,format=bgra[out]'

fps_of() {
    sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\3/p' |
        { read -r seconds; echo "$frames / $seconds" | bc -l; }
}

ffmpeg_fps() { # output, encoder arguments...
    out=$1
    shift
    ffmpeg -nostdin -y -benchmark -v info -nostats \
        -threads 1 -i "$work/bg.mp4" -threads 1 -i "$work/c2.mp4" -threads 1 -i "$work/c3.mp4" \
        -filter_threads 1 -filter_complex_threads 1 -filter_complex "$graph" -map '[out]' \
        -threads 1 "$@" "$work/$out" 2>&1 | fps_of
}

ffmpeg_default_fps() { # output, encoder arguments...
    out=$1
    shift
    ffmpeg -nostdin -y -benchmark -v info -nostats \
        -i "$work/bg.mp4" -i "$work/c2.mp4" -i "$work/c3.mp4" \
        -filter_complex "$graph" -map '[out]' "$@" "$work/$out" 2>&1 | fps_of
}

# Lines: BM_W1Make/<format>/<pipelined>/... fps (fps is the last column).
ours() { awk -v f="$1" -v p="$2" '{ split($1, a, "/"); if (a[2] == f && a[3] == p) print $2 }' "$work/vellum.txt"; }

printf '%-5s %5s %12s %12s %14s %14s %8s %8s %8s %s\n' round format "ffmpeg fps" "ffmpeg mt" \
    "one thread" "overlapped" ratio1 ratio2 ratio3 "same file"
round=1
while [ "$round" -le "$rounds" ]; do
    avi_args='-c:v mjpeg -q:v 3 -pix_fmt yuvj420p'
    mp4_args='-c:v libx264 -preset ultrafast -crf 28 -pix_fmt yuv420p'
    avi=$(ffmpeg_fps ffmpeg.avi $avi_args)
    mp4=$(ffmpeg_fps ffmpeg.mp4 $mp4_args)
    avi_mt=$(ffmpeg_default_fps ffmpeg-mt.avi $avi_args)
    mp4_mt=$(ffmpeg_default_fps ffmpeg-mt.mp4 $mp4_args)
    VELLUM_W1_CLIPS=$work VELLUM_W1_OUT=$work/out "$bench" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_W1Make/ { print $1, $NF }' | tr -d '"' >"$work/vellum.txt"
    for row in "AVI 0 $avi avi $avi_mt" "MP4 1 $mp4 mp4 $mp4_mt"; do
        set -- $row
        one=$(ours "$2" 0)
        two=$(ours "$2" 1)
        same=no
        cmp -s "$work/out/$4-sequential.$4" "$work/out/$4-pipelined.$4" && same=yes
        printf '%-5s %5s %12.1f %12.1f %14.1f %14.1f %8.2f %8.2f %8.2f %s\n' "$round" "$1" "$3" \
            "$5" "$one" "$two" "$(echo "$one / $3" | bc -l)" "$(echo "$two / $3" | bc -l)" \
            "$(echo "$two / $5" | bc -l)" "$same"
    done
    round=$((round + 1))
done
