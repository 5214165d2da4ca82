#!/bin/sh
# The shutdown with a player that does not answer, beside one that does (real programs).
#   bench/shutdown/run.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_shutdown_bench >/dev/null
"$build/bench/shutdown/kj_shutdown_bench" "${2:-3}"
