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

# A first jukebox.ini for this installation; one that is there already is kept, except that an
# empty "Dirs" (as earlier versions of this script wrote it) is pointed at the demo library.
write_settings() {
    local ini="$program/jukebox.ini"
    if [[ -e "$ini" ]]; then
        sed -i "s|^Dirs=[[:space:]]*\r\?$|Dirs=$music/|" "$ini"
        return 0
    fi
    cat >"$ini" <<INI
; Kestrivane Jukebox settings. Section and key names are not case-sensitive.

[Kestrivane]
; The player's folder: winamp.exe, winamp.ini (its list of extensions) and winamp.m3u live there.
WinampPath=$install/player/
; The music folders, separated by ";". Every start builds the playlist from them.
Dirs=$music/
; 1 keeps the pool of not yet played random songs across restarts (rndbuffer.m3u).
SuperRandom=0
; 1 lets a song's ID3v2, Vorbis, MP4 or APE tags win over its ID3v1 tag where it has both
; (ID3v1 fields stop at 30 characters); 0 shows the ID3v1 tag as always.
PreferFullTags=0
; 1 shows under "Please Be Patient...." how many songs the start-up has found, then handed to
; the player (absent or 0: the start-up screen shows nothing moving).
BootProgress=1
; 1 hands the songs to a player that takes many in one message: a big library starts several
; times faster. A player that does not, and absent or 0, gets one message per song.
BatchHandOver=1
; A jukebox for a venue. 1: a song chosen while another plays waits in a queue (queue.m3u)
; instead of cutting it; 0: every choice plays at once.
Queue=0
; How many requests may wait.
MaxQueue=20
; 1: each choice costs a credit, bought with the coin key (credits.txt); 0: songs are free.
Credits=0
; Credits that one coin buys.
SongsPerCoin=1

[controls]
; Key codes of the keys, as the key code finder (presswatch) shows them.
; Arrows move the frame, Page Down and Page Up turn the page.
uiup=38
uidown=40
uileft=37
uiright=39
uinextpage=34
uiprevpage=33
; Enter plays the song in the frame, Escape quits (or cancels typing a number).
enter/play=13
escape/cancel=27
; J starts typing a song number on the digit keys, and J again jumps to it.
callbutton=74
; The keypad's + and - set the volume (187 and 189 are + and - of the main row).
volup=107
voldown=109
; N next song, B previous song, V next visualization, P pause, S shuffle, R repeat.
nextsong=78
prevsong=66
vistoggle=86
pause=80
shuffle=83
repeat=82
; With Credits=1, the key of the coin acceptor (empty: none). Give it a key no command has.
coin=

[Visualizations]
; The colour band: how many colours, how fast they move, and the extra width of the band.
Number of Colors=3
Speed=2
Adjustment Buffer=10

[colors and fonts]
; Colours are red + 256 x green + 65536 x blue, as the colour finder (tintscout) shows them.
cursor color=3042024
lines color=10379055
songcard font=Century Gothic
songcard color=6240798
nowplaying color=6240798
nowplaying font=Century Gothic
status color=4862496
status font=Century Gothic

; The state of the last run, written at every close: the last song, volume, visualization and
; shuffle are restored from here at the next start.
INI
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
