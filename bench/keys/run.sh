#!/bin/sh
# A key press to the repainted page (alone and inside the running capture loop), and the poll's
# processor time with the real player.
# The player gets its own runtime folder and SDL's silent sink.
#   bench/keys/run.sh [BUILD_DIR]
set -eu
build=${1:-build}
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_keys_bench winamp >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
    "$build/bench/keys/kj_keys_bench"
