#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellum. Without a display the
# program cannot open its window, so it reports that and its version instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
program=./build/vellum
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi
echo "run.sh: no display; Vellum runs headless:" >&2
"$program" --version
"$program" --help
