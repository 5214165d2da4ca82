#!/bin/sh
# The page rebuild against plain reads of the same ten files, the same for modern-tagged songs, and
# a song change with an embedded cover beside one from "Albums", offscreen.
#   bench/browser/run.sh [BUILD_DIR] [ROUNDS]
set -eu
build=${1:-build}
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_browser_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/browser/kj_browser_bench" "${2:-2000}"
