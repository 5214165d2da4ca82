#!/usr/bin/env bash
# Configures, builds and installs into ./install (program, player and tool folders).
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]   (KJ_JOBS sets the build jobs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
# Compile paths relative to the checkout, so that every clone of it shares ccache's results.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "${KJ_JOBS:-$(nproc)}"
