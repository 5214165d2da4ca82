#!/usr/bin/env bash
# Gaps in the sound under load: the installed jukebox (under Xvfb, drawing visualizer MODE) with
# the winamp.exe it starts plays a 1 kHz tone (a 128 kbit/s MP3) into a private PulseAudio server
# while two busy processes load both cores; ffplay plays the same file at the same time into a
# second null sink of the same server. Both sinks' monitors are recorded for SECONDS and their
# gaps longer than 5 ms counted side by side, with the CPU of the player and of ffplay over the
# same time. RUNS runs one after the other; then the player's background loudness measurement
# (EBU R128) of ten one-minute MP3s beside ffmpeg's ebur128 filter on the same files.
#
# Usage: bench/sound/run.sh [SECONDS] [MODE] [BUILD_DIR] [RUNS]
#   SECONDS of recording (default 60); MODE the visualizer mode the jukebox draws (default 4,
#   the rays, the slowest to draw by bench/visualizer); RUNS (default 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
mode="${2:-4}"
build="${3:-$root/build}"
runs="${4:-3}"
if [[ "${KJ_SOUND_BENCH_RUN:-}" != 1 ]]; then
    cmake --preset bench -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target kestrivane-jukebox winamp winmsg sound_gaps loudness_rate \
        >/dev/null
    for run in $(seq "$runs"); do
        echo "== run $run of $runs"
        KJ_SOUND_BENCH_RUN=1 "$0" "$seconds" "$mode" "$build"
    done
    songs="$(mktemp -d /tmp/kj-loudness-bench.XXXXXX)"
    trap 'rm -rf "$songs"' EXIT
    for i in $(seq 10); do
        ffmpeg -nostdin -y -loglevel error -f lavfi -i "anoisesrc=c=pink:a=0.$i:d=60:r=44100" \
            -ac 2 -c:a libmp3lame -b:a 128k "$songs/$i.mp3"
    done
    echo "== EBU R128 measurement of 10 one-minute 128 kbit/s MP3s"
    printf "winamp.exe (background measurement): %s\n" \
        "$("$build/bench/sound/loudness_rate" "$songs"/*.mp3 2>/dev/null)"
    start=$(date +%s.%N)
    for f in "$songs"/*.mp3; do ffmpeg -nostdin -i "$f" -af ebur128 -f null - 2>/dev/null; done
    awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {
        printf "ffmpeg -af ebur128:                  10 files in %.2f s: %.2f files/s\n", b - a, 10 / (b - a) }'
    exit 0
fi

tmp="$(mktemp -d /tmp/kj-sound-bench.XXXXXX)"
pids=()
# Processes run from the bench's folder (the jukebox, the player it started, Xvfb).
ours() {
    for p in /proc/[0-9]*; do
        case "$(readlink "$p/exe" 2>/dev/null) $(readlink "$p/cwd" 2>/dev/null)" in
        *"$tmp"*) echo "${p#/proc/}" ;;
        esac
    done
}
cleanup() {
    local jukebox
    for jukebox in $(ours); do # the jukebox closes its player as it closes
        [[ "$(readlink "/proc/$jukebox/exe" 2>/dev/null)" == */kestrivane-jukebox ]] &&
            kill -TERM "$jukebox" 2>/dev/null
    done
    sleep 2
    for p in "${pids[@]}" $(ours); do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

install="$tmp/install"
cmake --install "$build" --prefix "$install" >/dev/null
program="$install/jukebox"
player="$install/player"
run="$tmp/run"
mkdir -m 700 "$run" "$tmp/music"
export XDG_RUNTIME_DIR="$run" HOME="$run"
unset SDL_AUDIODRIVER
mkdir -p "$run/.config/pulse" && echo "autospawn = no" >"$run/.config/pulse/client.conf"

song="$tmp/music/tone.mp3"
ffmpeg -nostdin -y -loglevel error -f lavfi \
    -i "aevalsrc=0.354*sin(2*PI*1000*t)|0.354*sin(2*PI*1000*t):s=44100:d=$((seconds + 40))" \
    -c:a libmp3lame -b:a 128k "$song"

cat >"$program/jukebox.ini" <<INI
[Kestrivane]
WinampPath=$player/
Dirs=$tmp/music/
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
[dont tamper with]
VisNum=$mode
INI

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1" -L "module-null-sink sink_name=nullsink" \
    -L module-always-sink >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl list short sources 2>/dev/null | grep -q nullsink.monitor && break; sleep 0.1; done
pactl load-module module-null-sink sink_name=refsink >/dev/null

for _ in 1 2; do
    sh -c 'while :; do :; done' &
    pids+=($!)
done

# The jukebox boots, hands the song to its player and starts it (nothing saved: a random song).
(cd "$program" && exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    ./kestrivane-jukebox >/dev/null 2>&1) &
pids+=($!)
winmsg="$player/winmsg"
for _ in $(seq 300); do [[ "$("$winmsg" user 0 104 2>/dev/null)" == 1 ]] && break; sleep 0.1; done
[[ "$("$winmsg" user 0 104)" == 1 ]] || { echo "the player does not play" >&2; exit 1; }
"$winmsg" command 40022 >/dev/null # repeat: the song plays on for as long as this takes
echo "player output: $("$winmsg" user 0 900) (1 real, 2 silent)"
playerpid=""
for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/exe" 2>/dev/null)" == "$player/winamp.exe" ]] && playerpid="${p#/proc/}"
done

PULSE_SINK=refsink ffplay -nodisp -autoexit -loglevel quiet "$song" &
ffplaypid=$!
pids+=($ffplaypid)
sleep 3 # both past their start

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Each thread of the player: "tid name ticks" (the name may hold blanks).
threads() {
    for t in /proc/"$1"/task/*; do
        echo "${t##*/} $(tr ' ' _ <"$t/comm") $(sed 's/.*) //' "$t/stat" | awk '{print $12 + $13}')"
    done
}
threads "$playerpid" >"$tmp/threads0"
p0=$(cpu "$playerpid") f0=$(cpu "$ffplaypid") t0=$(date +%s.%N)
parec -d nullsink.monitor --raw --format=s16le --rate=44100 --channels=2 >"$tmp/player.raw" &
rec1=$!
parec -d refsink.monitor --raw --format=s16le --rate=44100 --channels=2 >"$tmp/ffplay.raw" &
rec2=$!
pids+=($rec1 $rec2)
sleep "$seconds"
kill "$rec1" "$rec2"
p1=$(cpu "$playerpid") f1=$(cpu "$ffplaypid") t1=$(date +%s.%N)
threads "$playerpid" >"$tmp/threads1"
hz=$(getconf CLK_TCK)

echo "== $seconds s of a 1 kHz tone, two busy processes on the 2 cores, the jukebox drawing mode $mode"
printf "winamp.exe: %s\n" "$("$build/bench/sound/sound_gaps" "$tmp/player.raw" 5)"
printf "ffplay:     %s\n" "$("$build/bench/sound/sound_gaps" "$tmp/ffplay.raw" 5)"
awk -v p="$((p1 - p0))" -v f="$((f1 - f0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
    s = t1 - t0
    printf "CPU through the server: winamp.exe %.2f %% of a core, ffplay %.2f %% (goal: player <= 1 %%)\n",
        100 * p / hz / s, 100 * f / hz / s }'
# Where the player's share goes, thread by thread.
awk -v hz="$hz" -v s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" '
    NR == FNR { before[$1] = $3; next }
    { used = $3 - before[$1]; if (used > 0) printf "  %-16s %.2f %%\n", $2, 100 * used / hz / s }
' "$tmp/threads0" "$tmp/threads1" | sort -k2 -rn
