#!/usr/bin/env bash
# The soak test run for a long time (default an hour), then its memory judged: the jukebox's
# resident memory may grow by less than 5 % between the end of the warm-up and the end.
#   scripts/soak.sh [SECONDS] [BUILD_DIR]
# Prints the test's samples, then one summary line; fails when the test or the goal fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-3600}"
build="${2:-$root/build}"
goal=5

cmake --preset default -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j "${KJ_JOBS:-2}" --target soak_test winamp >/dev/null

log=$(mktemp /tmp/kj-soak.XXXXXX.log)
trap 'rm -f "$log"' EXIT
status=0
KJ_SOAK_SECONDS="$seconds" KJ_BUILD_DIR="$build" KJ_SOURCE_DIR="$root" QT_QPA_PLATFORM=offscreen \
    "$build/tests/soak/soak_test" 2>&1 | tee "$log" || status=$?

line=$(grep '^soak: seconds=' "$log" | tail -n 1 || true)
if [[ -z "$line" ]]; then
    echo "soak: no figures printed (test status $status)"
    exit 1
fi
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$line"; }
warm=$(field rss_warm_kb)
end=$(field rss_end_kb)
growth=$(awk -v w="$warm" -v e="$end" 'BEGIN { printf "%.2f", 100 * (e - w) / w }')
met=$(awk -v g="$growth" -v goal="$goal" 'BEGIN { print (g < goal) ? "met" : "MISSED" }')
echo "summary: $(field seconds) s, song changes $(field song_changes), key presses" \
    "$(field key_presses), RSS after warm-up ${warm} kB, RSS at end ${end} kB, growth ${growth} %" \
    "(goal < ${goal} %: ${met}); player RSS $(field player_rss_warm_kb) -> $(field player_rss_end_kb) kB"
[[ $status -eq 0 && $met == met ]]
