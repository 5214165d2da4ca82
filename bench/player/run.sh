#!/usr/bin/env bash
# Builds and runs the player benchmarks. Usage: bench/player/run.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
cmake --preset bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target roundtrip_bench playlist_bench playback_bench winamp
status=0
for b in roundtrip_bench playlist_bench playback_bench; do
    "$build/bench/player/$b" || status=1
done
exit $status
