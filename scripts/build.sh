#!/usr/bin/env bash
# Configures, builds and installs into ./install (program, player and tool folders).
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]
# KJ_JOBS sets the build jobs; KJ_PRESET the preset of CMakePresets.json (default "default";
# "sanitize", "fuzz", "bench"); KJ_WERROR=ON turns warnings into errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
# Compile paths relative to the checkout, so that every clone of it shares ccache's results.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
options=()
[[ -n "${KJ_WERROR:-}" ]] && options+=("-DKJ_WERROR=$KJ_WERROR")
cmake --preset "${KJ_PRESET:-default}" -S "$root" -B "$build" "${options[@]}" "$@" >/dev/null
cmake --build "$build" -j "${KJ_JOBS:-$(nproc)}"
