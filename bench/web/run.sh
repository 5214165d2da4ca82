#!/bin/sh
# The phone page's costs on the real jukebox and player, on loopback: page load (headless
# Chromium), a request to its card showing its place, 50 phones polling "now playing" every 2 s
# (the jukebox's processor time, and key -> repaint p95 beside the run without them).
#   bench/web/run.sh [BUILD_DIR]
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
cmake --preset bench -S "$src" -B "$build" >/dev/null
cmake --build "$build" --target kj_web_bench winamp >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} KJ_SOURCE_DIR="$src" "$build/bench/web/kj_web_bench"
