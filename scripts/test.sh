#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), then each fuzz target briefly.
# KJ_FUZZ_SECONDS sets the fuzzing time per target (default 10; 0 skips it). The normal build
# treats warnings as errors, and a test skipped for a missing part fails the run
# (scripts/run-suite.sh).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" || exit 1
failed=()
# Most tests wait on real time (players, timers, songs), so twice as many run as there are cores.
jobs=$(($(nproc) * 2))

KJ_WERROR=ON "$root/scripts/build.sh" "$root/build" &&
    "$root/scripts/run-suite.sh" "$root/build" --output-on-failure -j "$jobs" --timeout 600 ||
    failed+=("tests")

# Sanitizer reports go to files, so that those of detached programs (the player) are seen too;
# any error report fails the run. A log without one holds only the leak checker's notes, such as
# "Unable to get registers from thread" for a thread that was ending while a program ended: it
# is shown, and fails nothing.
logs="$root/build-asan/sanitizer-logs"
rm -rf "$logs" && mkdir -p "$logs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:log_path=$logs/asan"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
KJ_PRESET=sanitize "$root/scripts/build.sh" "$root/build-asan" &&
    "$root/scripts/run-suite.sh" "$root/build-asan" --output-on-failure -j "$jobs" --timeout 900 ||
    failed+=("sanitizer tests")
sanitizer_error='ERROR: |runtime error:|CHECK failed'
reports=()
for log in "$logs"/*; do
    [[ -e "$log" ]] || continue
    if grep -qE "$sanitizer_error" "$log"; then
        reports+=("$log")
    else
        echo "== sanitizer note $(basename "$log"), not an error:" && cat "$log"
    fi
done
if [[ ${#reports[@]} -gt 0 ]]; then
    cat "${reports[@]}"
    failed+=("sanitizer reports")
fi
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

seconds="${KJ_FUZZ_SECONDS:-10}"
if [[ "$seconds" != 0 ]]; then
    "$root/scripts/fuzz.sh" "$seconds" || failed+=("fuzzing")
fi

if [[ ${#failed[@]} -gt 0 ]]; then
    # A report is repeated last, where a log cut to its end still shows it.
    for report in "${reports[@]}"; do
        echo "== sanitizer report $(basename "$report"):"
        head -c 6000 "$report"
    done
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "All tests passed."
