#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz and runs each for SECONDS (default 60). Each run starts from the seeds in
# fuzz/corpus/<target> and first replays the inputs in fuzz/regressions/<target>; what it learns
# grows in build-fuzz/corpus/<target>, and an input that finds a fault is saved as
# build-fuzz/findings/<target>/crash-... (fix the fault, then keep the input in fuzz/regressions).
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (KJ_WERROR=ON: warnings are errors)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
build="$root/build-fuzz"
jobs="${KJ_JOBS:-$(nproc)}"
# As in build.sh: paths relative to the checkout, so that every clone shares ccache's results.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

options=()
[[ -n "${KJ_WERROR:-}" ]] && options+=("-DKJ_WERROR=$KJ_WERROR")
cmake --preset fuzz -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz

if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -n 's/^kj_fuzz(\([a-z0-9_]*\) .*/\1/p' "$root/fuzz/CMakeLists.txt")
fi

# Inputs may grow to the largest seed unless a target needs more: song files reach their faults
# only past a few hundred kilobytes (a tag nesting its frames thousands deep).
declare -A max_len=([song_tags]=1048576 [request_guard]=20000)

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
failed=()
summary=()
for t in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$t"
    work="$build/corpus/$t"
    findings="$build/findings/$t"
    mkdir -p "$work" "$findings"
    log="$build/fuzz-$t.log"
    echo "== $t: ${seconds} s"
    status=0
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
    [[ -n "${max_len[$t]:-}" ]] && options+=(-max_len="${max_len[$t]}")
    "$program" "${options[@]}" \
        -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t" \
        >"$log" 2>&1 || status=$?
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
    if [[ $status -ne 0 ]]; then
        failed+=("$t")
        summary+=("$(printf '%-16s FAULT (exit %d), see %s' "$t" "$status" "$log")")
        grep -m1 -A30 -E 'ERROR|runtime error|check failed' "$log" || tail -30 "$log"
    else
        summary+=("$(printf '%-16s %12s executions in %s s, no finding' "$t" "${execs:-?}" "$seconds")")
    fi
done
printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $build/findings/)"
    exit 1
fi
