#!/usr/bin/env bash
# Installs what is missing, builds, installs into ./install, makes the demo music library
# (install/music, covers in install/jukebox/Albums) and starts the jukebox from its program
# folder; the jukebox starts the player (install/player/winamp.exe) when it is not running.
#
# Usage: scripts/run.sh [SECONDS] [SCREENSHOT]
#   With a display, the jukebox runs full screen until it is closed (Escape). Without one, it
#   runs under Xvfb at 1024 x 768 (KJ_SCREEN=WxH for another size) for SECONDS (default 10),
#   saves a screenshot to SCREENSHOT (default out/screenshot.png) and is then stopped with
#   SIGTERM, which closes it as any close does: the state is saved and the player closed.
#   KJ_HEADLESS=1 does the same on a machine with a display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
screenshot="$(realpath -m "${2:-$root/out/screenshot.png}")"
screen="${KJ_SCREEN:-1024x768}"
install="$root/install"
program="$install/jukebox"
music="$install/music"

build_and_install() {
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh" "$root/build"
    cmake --install "$root/build" --prefix "$install" >/dev/null
}

make_demo_library() {
    "$root/scripts/demo-library.sh" "$music" "$program/Albums"
}

# A first jukebox.ini for this installation, from the commented sample the package also ships;
# one that is there already is kept, except that an empty "Dirs" (as earlier versions of this
# script wrote it) is pointed at the demo library.
write_settings() {
    local ini="$program/jukebox.ini"
    if [[ -e "$ini" ]]; then
        sed -i "s|^Dirs=[[:space:]]*\r\?$|Dirs=$music/|" "$ini"
        return 0
    fi
    sed -e "s|@WinampPath@|$install/player/|" -e "s|@Dirs@|$music/|" \
        "$root/assets/settings/jukebox.ini.in" >"$ini"
}

# What the last close saved, for the record.
show_saved_state() {
    echo "Saved state:"
    sed -n '/^\[dont tamper with\]/,/^\[/p' "$program/jukebox.ini" | grep -v '^\[' | sed 's/^/  /'
    echo "  rndbuffer.m3u: $(wc -l <"$program/rndbuffer.m3u" 2>/dev/null || echo missing) lines"
}

run_on_display() {
    cd "$program"
    exec ./kestrivane-jukebox
}

run_headless() {
    mkdir -p "$(dirname "$screenshot")"
    cd "$program"
    xvfb-run -a -s "-screen 0 ${screen}x24 -nolisten tcp" bash -c '
        ./kestrivane-jukebox &
        pid=$!
        sleep "$1"
        if kill -0 "$pid" 2>/dev/null; then
            /usr/bin/import -window root "$2"
            kill -TERM "$pid"
            wait "$pid" || { echo "the jukebox ended with status $?" >&2; exit 1; }
        else
            wait "$pid"; echo "the jukebox ended early (status $?)" >&2; exit 1
        fi' run "$seconds" "$screenshot"
    echo "Screenshot: $screenshot"
    show_saved_state
}

build_and_install
make_demo_library
write_settings
if [[ -n "${DISPLAY:-}" && -z "${KJ_HEADLESS:-}" ]]; then
    run_on_display
else
    run_headless
fi
