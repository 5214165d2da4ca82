#!/usr/bin/env bash
# Builds and runs the visualizer benchmarks: DrawData per mode (CPU ms per buffer), then the CPU
# of the whole jukebox window per mode while a real player plays the loud two-tone song and white
# noise, under Xvfb at 1920 x 1080 (offscreen when Xvfb is missing).
#
# Usage: bench/visualizer/run.sh [SECONDS] [SCREENSHOT_FOLDER] [BUILD_DIR]
#   SECONDS per mode (default 10; the goal is stated over 60 s, a shorter run shows the same
#   steady load); with a folder, each mode's window is saved there as mode-N.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-10}"
shots="${2:-}"
build="${3:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DKJ_BENCH=ON >/dev/null
cmake --build "$build" --target visualizer_bench visualizer_cpu_bench
[[ -n "$shots" ]] && mkdir -p "$shots" && shots="$(realpath "$shots")"

"$build/bench/visualizer/visualizer_bench"
echo
if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
        env QT_QPA_PLATFORM=xcb "$build/bench/visualizer/visualizer_cpu_bench" "$seconds" $shots
else
    config="$(mktemp --suffix=.json)"
    echo '{"screens":[{"name":"s1","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' >"$config"
    QT_QPA_PLATFORM="offscreen:configfile=$config" \
        "$build/bench/visualizer/visualizer_cpu_bench" "$seconds" $shots
    rm -f "$config"
fi
