#!/usr/bin/env bash
# Installs what is missing, builds, installs into ./install and starts the jukebox from its
# program folder.
#
# Usage: scripts/run.sh [SECONDS] [SCREENSHOT]
#   With a display, the jukebox runs full screen until it is closed. Without one, it runs under
#   Xvfb at 1024 x 768 (KJ_SCREEN=WxH for another size) for SECONDS (default 10), saves a
#   screenshot to SCREENSHOT (default out/screenshot.png) and is closed; KJ_HEADLESS=1 does the
#   same on a machine with a display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
screenshot="$(realpath -m "${2:-$root/out/screenshot.png}")"
screen="${KJ_SCREEN:-1024x768}"
install="$root/install"
program="$install/jukebox"

build_and_install() {
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh" "$root/build"
    cmake --install "$root/build" --prefix "$install" >/dev/null
}

# A first jukebox.ini for this installation; one that is there already is never touched.
write_settings() {
    local ini="$program/jukebox.ini"
    [[ -e "$ini" ]] && return 0
    cat >"$ini" <<INI
[Kestrivane]
WinampPath=$install/player/
Dirs=
SuperRandom=0

[controls]
uiup=38
uidown=40
uileft=37
uiright=39
uinextpage=34
uiprevpage=33
enter/play=13
escape/cancel=27
callbutton=74
volup=107
voldown=109
nextsong=78
prevsong=66
vistoggle=86
pause=80
shuffle=83
repeat=82

[Visualizations]
Number of Colors=3
Speed=2
Adjustment Buffer=10

[colors and fonts]
cursor color=3042024
lines color=10379055
songcard font=Century Gothic
songcard color=6240798
nowplaying color=6240798
nowplaying font=Century Gothic
status color=4862496
status font=Century Gothic
INI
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
            kill "$pid"
            wait "$pid" 2>/dev/null || true
        else
            wait "$pid"; echo "the jukebox ended early (status $?)" >&2; exit 1
        fi' run "$seconds" "$screenshot"
    echo "Screenshot: $screenshot"
}

build_and_install
write_settings
if [[ -n "${DISPLAY:-}" && -z "${KJ_HEADLESS:-}" ]]; then
    run_on_display
else
    run_headless
fi
