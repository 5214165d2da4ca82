#!/usr/bin/env bash
# The whole jukebox's peak memory with the library index at a big library: the real jukebox and
# player under Xvfb with the sample settings (Index=1), SONGS songs (default 1,000,000: hard links
# of one short MP3, about 1 GB of disk with library.db, a few minutes to make) and the library.db
# their sync would leave, so that the index's worker re-checks every file and reads the library's
# order. Once the worker has rested, a guest opens the search and types; then the peak resident
# memory (VmHWM) of the jukebox and of the player, beside `find` over the same tree.
#   bench/search/memory.sh [BUILD_DIR] [SONGS] [words|syllables]
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$src/build}")"
songs="${2:-1000000}"
names="${3:-words}"
cmake --preset bench -S "$src" -B "$build" >/dev/null
cmake --build "$build" --target kestrivane-jukebox winamp winmsg kj_guest >/dev/null

root="$(mktemp -d /tmp/kj-memory.XXXXXX)"
cleanup() { rm -rf "$root"; }
trap cleanup EXIT INT TERM
cmake --install "$build" --prefix "$root/install" >/dev/null
program="$root/install/jukebox"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=30 -ar 44100 -c:a libmp3lame -b:a 32k \
    "$root/seed.mp3"
echo "Making a library of $songs songs ($names) ..."
"$build/bench/search/kj_guest" make "$root" "$songs" "$names"
echo "library.db: $(du -m "$root/library.db" | cut -f1) MiB for $songs songs"
sed -e "s|@WinampPath@|$root/install/player/|" -e "s|@Dirs@|$root/music/|" \
    "$src/assets/settings/jukebox.ini.in" >"$program/jukebox.ini"
cp "$root/library.db" "$program/library.db"

find "$root/music" -type f >/dev/null # a warm cache for both
start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$root/find.kb" find "$root/music" -type f >/dev/null
echo "find -type f (reference): $(echo "$(date +%s.%N) - $start" | bc) s," \
    "peak resident $(($(cat "$root/find.kb") / 1024)) MiB"

(cd "$program" && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
    hwm() { awk "/^$2:/ {print int(\$2 / 1024)}" "/proc/$1/status"; }
    cpu() { awk "{print \$14 + \$15}" "/proc/$1/stat"; }
    start=$(date +%s)
    ./kestrivane-jukebox 2>/dev/null &
    pid=$!
    for _ in $(seq 600); do
        xdotool search --name "Kestrivane Jukebox" >/dev/null 2>&1 && break
        sleep 1
    done
    # The worker has rested when the jukebox has used under a tenth of a core for 10 s.
    last=$(cpu "$pid") quiet=0
    for _ in $(seq 900); do
        sleep 2
        now=$(cpu "$pid")
        if (( now - last < 20 )); then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
        (( quiet >= 5 )) && break
    done
    echo "the jukebox up and its index in line after $(($(date +%s) - start)) s:" \
        "peak $(hwm "$pid" VmHWM) MiB, now $(hwm "$pid" VmRSS) MiB"
    window=$(xdotool search --name "Kestrivane Jukebox" | head -1)
    xdotool windowfocus --sync "$window"
    for k in F2 m a r space l o v e; do
        xdotool key --window "$window" "$k"
        sleep 0.5
    done
    sleep 2
    player=$(pgrep -P "$pid" | head -1 || true) # the player the jukebox started
    echo "after a search: the jukebox peak $(hwm "$pid" VmHWM) MiB (goal 300), now" \
        "$(hwm "$pid" VmRSS) MiB; the player peak ${player:+$(hwm "$player" VmHWM)} MiB"
    kill -TERM "$pid"
    wait "$pid" || true' memory "$root/install")
