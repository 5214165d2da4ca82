#!/bin/sh
# A key typed on the search line to the result cards repainted, at 100,000 songs (and 1,000,000
# with --million: about 1 GB of disk), beside a plain scan in memory; data under /tmp, removed
# afterwards.
#   bench/search/run.sh [BUILD_DIR] [--million]
set -eu
build=build
for arg in "$@"; do
    case $arg in --million) ;; *) build=$arg ;; esac
done
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_search_bench >/dev/null
root=$(mktemp -d /tmp/kj-search-bench.XXXXXX)
trap 'rm -rf "$root"' EXIT INT TERM
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$root/100k"
"$build/bench/search/kj_search_bench" "$root/100k/library.db" 100000
rm -rf "$root/100k"
for arg in "$@"; do
    if [ "$arg" = --million ]; then
        mkdir -p "$root/1m"
        "$build/bench/search/kj_search_bench" "$root/1m/library.db" 1000000
    fi
done
