#!/usr/bin/env bash
# Installs every Debian 12 package Vellum needs to build, test and run.
# Safe to run again: apt-get skips what is already there. Run as root.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # desktop, drawing, image decoding
    qt6-base-dev libgl-dev
    # media reading and writing
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
    # JPEG through the classic libjpeg API
    libjpeg62-turbo-dev
    # downloads
    libcurl4-openssl-dev
    # playing media at natural speed
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    # fonts the interface and text clips ask for by name
    fonts-dejavu-core fonts-liberation2 fontconfig
    # a display for screen tests and headless screenshots
    xvfb xauth
    # a one-node cluster for the test of makes in parts
    slurm-wlm munge
)

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root (it calls apt-get)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "install-deps.sh: all packages present"
