#!/usr/bin/env bash
# The scripted guest: with the sample settings, a guest finds a given song of a 100,000-song
# library by its artist and by its title, with a keyboard and with the on-screen letter grid, on
# the real jukebox (and the real player) under Xvfb. Each run prints the keys it pressed and their
# count, saves a screenshot after the typing and one after the choice, and checks the player plays
# that song.
#   bench/search/guest.sh [BUILD_DIR] [OUT_DIR] [SONGS] [words|syllables]
# The library: SONGS hard links of one short MP3 (the cards show their file names) and the
# library.db the index would have made of their tags, so that its sync finds them unchanged.
# Its names are English words drawn as in real names (default), or the speed benchmarks' words
# of 36 syllables (bench/index/LibraryRows.h).
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath -m "${1:-$src/build}")"
out="$(realpath -m "${2:-$src/out/guest}")"
songs="${3:-100000}"
names="${4:-words}"
cmake --preset bench -S "$src" -B "$build" >/dev/null
cmake --build "$build" --target kestrivane-jukebox winamp winmsg kj_guest >/dev/null

root="$(mktemp -d /tmp/kj-guest.XXXXXX)"
cleanup() { rm -rf "$root"; }
trap cleanup EXIT INT TERM
mkdir -p "$out"
cmake --install "$build" --prefix "$root/install" >/dev/null
program="$root/install/jukebox"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=30 -ar 44100 -c:a libmp3lame -b:a 32k \
    "$root/seed.mp3"
echo "Making a library of $songs songs ($names) ..."
"$build/bench/search/kj_guest" make "$root" "$songs" "$names"
sed -e "s|@WinampPath@|$root/install/player/|" -e "s|@Dirs@|$root/music/|" \
    "$src/assets/settings/jukebox.ini.in" >"$root/jukebox.ini"

# One run: a fresh start of the jukebox, the keys, the screenshots, the song that plays.
run() {
    local entry=$1 by=$2 mode=$3 plan keys typing
    plan=$("$build/bench/search/kj_guest" plan "$root" "$songs" "$entry" "$by" "$mode" "$names" \
        2>"$root/plan.txt")
    keys=$(sed -n 1p <<<"$plan")
    typing=$(sed -n 2p <<<"$plan")
    echo "== by its $by, with the $mode: $(cat "$root/plan.txt")"
    echo "   keys: $keys"
    cp "$root/jukebox.ini" "$program/jukebox.ini"
    cp "$root/library.db" "$program/library.db"
    rm -f "$program/library.db-wal" "$program/library.db-shm"
    (cd "$program" && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
        keys=($1)
        ./kestrivane-jukebox 2>/dev/null &
        pid=$!
        for _ in $(seq 120); do
            xdotool search --name "Kestrivane Jukebox" >/dev/null 2>&1 && break
            sleep 1
        done
        sleep "$4" # the boot hands the songs over and the index opens
        window=$(xdotool search --name "Kestrivane Jukebox" | head -1)
        xdotool windowfocus --sync "$window"
        for i in "${!keys[@]}"; do
            # The screenshot after the typing: before the keys that choose the card.
            if [[ $i -eq $5 ]]; then
                /usr/bin/import -window root "$2"
            fi
            xdotool key --window "$window" "${keys[$i]}"
            sleep 0.4
        done
        sleep 2
        /usr/bin/import -window root "$3"
        echo "   the player plays: $(../player/winmsg title)"
        kill -TERM "$pid"
        wait "$pid" || true' guest "$keys" "$out/$mode-$by-typed.png" "$out/$mode-$by-playing.png" \
        "${GUEST_WAIT:-20}" "$typing")
}

# Songs in the middle of the library.
a=$((songs * 618 / 1000)) t=$((songs * 272 / 1000))
run "$a" artist keyboard
run "$t" title keyboard
run "$a" artist grid
run "$t" title grid
echo "Screenshots in $out"
