#!/usr/bin/env bash
# The long runs of the fault suite (tests/faults): the jukebox killed with SIGKILL KILLS times
# (default 200) at random moments of its shutdown writes, each time checking that jukebox.ini and
# rndbuffer.m3u are whole, old or new; then the rest of the suite once. Prints a summary line.
# Usage: scripts/faults.sh [KILLS] [BUILD_DIR]   (KJ_JOBS sets the build jobs)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kills="${1:-200}"
build="${2:-$root/build}"

cmake --preset default -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "${KJ_JOBS:-2}" --target faults_test capture_stall_test

export QT_QPA_PLATFORM=offscreen KJ_BUILD_DIR="$build" KJ_SOURCE_DIR="$root"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
KJ_FAULT_KILLS="$kills" "$build/tests/faults/faults_test" \
    --gtest_filter='ShutdownKills.*' >"$log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
    cat "$log"
    echo "FAILED: kills during the shutdown writes"
    exit 1
fi
grep -E '^(shutdown|[0-9]+ kills)' "$log"

ctest --test-dir "$build" -L faults -E 'ShutdownKills' --output-on-failure -j 2 >"$log" 2>&1 ||
    { cat "$log"; echo "FAILED: the rest of the fault suite"; exit 1; }
grep -E 'tests passed|Total Test time' "$log"
