#!/bin/sh
# The library part of the boot against `find` on generated trees under /tmp, removed afterwards.
#   bench/library/run.sh [BUILD_DIR] [--million]
# The 1,000,000-file tree takes about 1 GB of disk and a few minutes to make.
set -eu
build=${1:-build}
case $build in --million) build=build ;; esac
bench="$build/bench/library/kj_library_bench"
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_library_bench >/dev/null

root=$(mktemp -d /tmp/kj-library-bench.XXXXXX)
trap 'rm -rf "$root"' EXIT INT TERM

echo "== 100,000 files in 10,000 folders"
"$bench" generate "$root/100k" 100000 10000
"$bench" run "$root/100k"
rm -rf "$root/100k"

for arg in "$@"; do
    if [ "$arg" = --million ]; then
        echo "== 1,000,000 files in 100,000 folders"
        "$bench" generate "$root/1m" 1000000 100000
        "$bench" run "$root/1m"
    fi
done
