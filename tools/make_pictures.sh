#!/bin/sh
# Draws the application background, logo and help background pictures of the
# program folder (data/pictures/) with FFmpeg's drawing filters. Run from the
# repository root after changing the look; the pictures are committed.
set -e
out=data/pictures
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
light=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }

# Background: a dark ground with a faint diagonal weave; 256 is a multiple
# of the 16-pixel period, so the tiles meet without a seam.
ff -f lavfi -i "color=c=0x1f2023:s=256x256,format=rgb24" -frames:v 1 \
   -vf "geq=r='31+3*eq(mod(X+Y\,16)\,0)+2*eq(mod(X-Y+256\,32)\,0)':g='32+3*eq(mod(X+Y\,16)\,0)+2*eq(mod(X-Y+256\,32)\,0)':b='35+4*eq(mod(X+Y\,16)\,0)+2*eq(mod(X-Y+256\,32)\,0)'" \
   -q:v 2 $out/vellpat.jpg

# Logo: three stacked layers in the accent colour beside the name.
ff -f lavfi -i "color=c=0x1e1f22:s=360x100" -frames:v 1 -vf "\
drawbox=x=22:y=22:w=44:h=34:color=0x2d5fb8:t=fill,\
drawbox=x=30:y=32:w=44:h=34:color=0x3b74d6:t=fill,\
drawbox=x=38:y=42:w=44:h=34:color=0x4c8bf5:t=fill,\
drawtext=fontfile=$font:text=Vellum:fontsize=44:fontcolor=0xdadce0:x=100:y=20,\
drawtext=fontfile=$light:text=media compositor:fontsize=14:fontcolor=0x8a8f98:x=103:y=70" \
   -q:v 2 $out/vellmark.jpg

# Help background: a quiet dark page with faint rules every 24 pixels.
ff -f lavfi -i "color=c=0x26282c:s=240x240,format=rgb24" -frames:v 1 \
   -vf "geq=r='38+4*eq(mod(Y\,24)\,23)':g='40+4*eq(mod(Y\,24)\,23)':b='44+5*eq(mod(Y\,24)\,23)'" \
   -q:v 2 $out/vellhelp.jpg
