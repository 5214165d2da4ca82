#!/usr/bin/env bash
# Configures SOURCE in BUILD with BUILD_TESTING=OFF and checks what `all` would build: every
# program and tool, and nothing of the tests (no test, no test support, no GoogleTest).
# Usage: without-tests.sh SOURCE BUILD
set -euo pipefail
source="$1" build="$2"
rm -rf "$build"
trap 'rm -rf "$build"' EXIT
cmake -S "$source" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DKJ_BENCH=OFF >/dev/null
targets="$(ninja -C "$build" -t targets all)"
commands="$(ninja -C "$build" -t commands all)"
status=0
for program in kestrivane-jukebox winamp.exe winmsg tintscout presswatch; do
    grep -q "^[^:]*/$program: \|^$program: " <<<"$targets" || {
        echo "not built without tests: $program"
        status=1
    }
done
tests="$(grep -E -o '^[^ ]*(_test|kj_test_support)[^ /]*: ' <<<"$targets" | sort -u || true)"
if [[ -n "$tests" ]]; then
    echo "tests built without tests: $(head -5 <<<"$tests" | tr -d '\n')..."
    status=1
fi
if grep -q -i 'gtest\|gmock' <<<"$commands"; then
    echo "GoogleTest used without tests:"
    grep -i -m3 'gtest\|gmock' <<<"$commands" | cut -c1-300
    status=1
fi
if [[ -f "$build/CTestTestfile.cmake" ]] && grep -rq 'add_test' "$build" --include=CTestTestfile.cmake; then
    echo "tests registered without tests"
    status=1
fi
exit $status
