#!/bin/sh
# The jukebox's boot against `find` on generated trees under /tmp, removed afterwards (the tree
# generator of bench/library, every song a link to a real MP3).
#   bench/boot/run.sh [BUILD_DIR] [--million]
# The 1,000,000-file tree takes about 1 GB of disk and a few minutes to make.
set -eu
build=build
million=
for arg in "$@"; do
    case $arg in --million) million=1 ;; *) build=$arg ;; esac
done
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_boot_bench >/dev/null
generate="$build/bench/boot/kj_boot_bench generate"
bench="$build/bench/boot/kj_boot_bench run"

root=$(mktemp -d /tmp/kj-boot-tree.XXXXXX)
trap 'rm -rf "$root"' EXIT INT TERM

echo "== 100,000 files in 10,000 folders"
$generate "$root/100k" 100000 10000 --linked
$bench "$root/100k"
rm -rf "$root/100k" "$root/100k.sources"

if [ -n "$million" ]; then
    echo "== 1,000,000 files in 100,000 folders"
    $generate "$root/1m" 1000000 100000 --linked
    $bench "$root/1m"
fi
