#!/bin/sh
# The jukebox under a big library against a real player: boot, paging, random play and shutdown
# beside `find` over the same tree, generated under /tmp (every song a hard link to a real MP3)
# and removed afterwards.
#   bench/load/run.sh [BUILD_DIR] [SONGS] [PAGES|all]
# SONGS defaults to 1,000,000 (about 1 GB of disk and a few minutes to make; a ninth more files
# that are not songs), PAGES to 2,000 page-key presses each way ("all" pages the whole list).
set -eu
build=${1:-build}
songs=${2:-1000000}
pages=${3:-2000}
cmake --preset bench -S "$(dirname "$0")/../.." -B "$build" >/dev/null
cmake --build "$build" --target kj_load_bench >/dev/null
bench="$build/bench/load/kj_load_bench"

root=$(mktemp -d /tmp/kj-load-tree.XXXXXX)
trap 'rm -rf "$root"' EXIT INT TERM

files=$((songs * 10 / 9))
echo "== $songs songs ($files files in $((files / 10)) folders)"
start=$(date +%s)
"$bench" generate "$root/music" "$files" "$((files / 10))" --linked
echo "tree made in $(($(date +%s) - start)) s"
"$bench" run "$root/music" "$pages"
