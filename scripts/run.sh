#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellum on the demo project.
# Without a display the program cannot open its window, so the demo is made
# headless into a movie file instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
program=./build/vellum
demo=./build/samps/demo.vpr
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if [ $# -eq 0 ] && [ -f "$demo" ]; then
        exec "$program" "$demo"
    fi
    exec "$program" "$@"
fi
echo "run.sh: no display; making the demo project headless" >&2
"$program" --version
for output in ./build/demo-output.mp4 ./build/demo-output.avi; do
    if "$program" --make "$demo" -o "$output"; then
        echo "run.sh: the demo is at $output"
        exit 0
    fi
done
echo "run.sh: the demo could not be made" >&2
exit 1
