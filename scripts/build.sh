#!/usr/bin/env bash
# Configures and builds into ./build (or $VELLUM_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELLUM_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DVELLUM_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -- -j"$(nproc)"
