#!/bin/sh
# The library index's figures, each beside its reference, on data made under /tmp (removed
# afterwards):
#   bench/index/run.sh [BUILD_DIR] [--million]
# build: 3,000 modern-tagged MP3s (one encoded song copied and tagged by mutagen) indexed with a
# warm cache; recheck: an unchanged 100,000-song library; query: Search at 100,000 songs (and at
# 1,000,000 with --million: about 1 GB of disk and a few minutes to write).
set -eu
build=${1:-build}
case $build in --million) build=build ;; esac
bench="$build/bench/index/kj_index_bench"
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_index_bench >/dev/null

root=$(mktemp -d /tmp/kj-index-bench.XXXXXX)
trap 'rm -rf "$root"' EXIT INT TERM

echo "== index build"
"$bench" build "$root/build" 3000
rm -rf "$root/build"
echo "== re-check"
"$bench" recheck "$root/recheck" 100000
rm -rf "$root/recheck"
echo "== query"
"$bench" query "$root/100k.db" 100000
rm -f "$root"/100k.db*
for arg in "$@"; do
    if [ "$arg" = --million ]; then
        "$bench" query "$root/1m.db" 1000000
    fi
done
