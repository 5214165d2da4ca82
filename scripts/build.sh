#!/usr/bin/env bash
# Configures, builds and installs into ./install (program, player and tool folders).
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]   (KJ_JOBS sets the build jobs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "${KJ_JOBS:-$(nproc)}"
