#!/usr/bin/env bash
# Runs the tests of a build with ctest and fails when any failed or was skipped: on a machine set
# up by scripts/setup.sh every part a test needs is there (sound server, root, a mountable small
# disk), so a skip is a missing part, never a pass. GoogleTest's skips (GTEST_SKIP) count too:
# ctest reports them as skipped.
# Usage: scripts/run-suite.sh BUILD_DIR [ctest options...]
set -uo pipefail
build="$1"
shift
log="$build/Testing/suite.log"
mkdir -p "$(dirname "$log")"
ctest --test-dir "$build" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
# ctest lists each test that did not run at the end, a skipped one as "  N - name (Skipped)".
skipped="$(sed -n '/^The following tests did not run:/,/^$/p' "$log" | grep '(Skipped)$' || true)"
if [[ -n "$skipped" ]]; then
    echo "FAILED: $(grep -c . <<<"$skipped") tests skipped in $build: a part they need is missing"
    echo "$skipped"
    exit 1
fi
exit "$status"
