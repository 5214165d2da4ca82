#!/usr/bin/env bash
# Builds and runs the MPD bridge's benchmark. Usage: bench/mpdplayer/run.sh [BUILD_DIR] [SONGS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DKJ_BENCH=ON >/dev/null
cmake --build "$build" --target mpd_bench
KJ_BUILD_DIR="$build" "$build/bench/mpdplayer/mpd_bench" "${2:-10000}"
