#!/usr/bin/env bash
# Makes the demo music library: a dozen short songs in four albums, encoded by the real encoders
# (lame, ffmpeg, oggenc, flac) and tagged with title, artist and album. One album is tagged the
# old way (ID3v1 and ID3v2 by lame); the others the way today's taggers do (ID3v2.4 without ID3v1,
# Vorbis comments, MP4 atoms; Debian's python3-mutagen through scripts/tag-song.py), some with
# embedded covers. Covers come from "Albums" for two albums, from the songs for two, and from a
# folder.jpg beside the songs of one.
#
# Usage: scripts/demo-library.sh MUSIC_FOLDER ALBUMS_FOLDER
# Idempotent: a library that is complete is left as it is.
set -euo pipefail
music="$1"
albums="$2"
stamp="$music/.demo-library-3"
[[ -e "$stamp" ]] && exit 0
# An earlier version of this demo is replaced whole (the folder holds only the demo).
if compgen -G "$music/.demo-library-*" >/dev/null; then
    rm -rf "$music"
    # Its cover of this album in "Albums" would hide the covers the songs now carry.
    rm -f "$albums/Night Drive.jpg"
fi

mkdir -p "$music" "$albums"
tagger="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tag-song.py"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A little tune per song: two tones a fifth or so apart, a slow swell and a beat, left and right a
# bit apart, so the visualizer has something to show.
tune() { # out.wav seconds base-hz beat-hz
    local out="$1" seconds="$2" f="$3" beat="$4"
    local expr="0.22*sin(2*PI*$f*t)*(0.55+0.45*sin(2*PI*$beat*t))+0.14*sin(2*PI*$f*1.5*t)"
    expr+="+0.08*sin(2*PI*$f*2*t)*(mod(floor(t*$beat*2),2))"
    ffmpeg -nostdin -y -loglevel error -f lavfi \
        -i "aevalsrc=exprs='$expr|$expr*0.9':s=44100:d=$seconds" -fflags +bitexact \
        -flags:a +bitexact -c:a pcm_s16le "$out"
}

# A square picture: a gradient with a text on it.
picture() { # out colour-from colour-to text [size]
    local size="${5:-400}"
    if ! /usr/bin/convert -size "${size}x${size}" "gradient:$2-$3" -gravity center -fill white \
        -pointsize $((size / 9)) -annotate 0 "$4" -quality 90 "$1" 2>/dev/null; then
        /usr/bin/convert -size "${size}x${size}" "gradient:$2-$3" -quality 90 "$1"
    fi
}

# song FORMAT FILE TITLE ARTIST ALBUM TRACK SECONDS BASE-HZ BEAT-HZ [TAGGER-ARGS...]
song() {
    local format="$1" file="$music/$2" title="$3" artist="$4" album="$5" track="$6"
    local wav="$work/source.wav"
    mkdir -p "$(dirname "$file")"
    tune "$wav" "$7" "$8" "$9"
    shift 9
    case "$format" in
    mp3) # lame writes the ID3v1 tag at the end and an ID3v2 tag in front
        lame --quiet -b 128 --add-id3v2 --tt "$title" --ta "$artist" --tl "$album" \
            --tn "$track" --ty 2026 "$wav" "$file" ;;
    mp3v2) # ID3v2.4 alone, in UTF-8, as today's taggers write it
        ffmpeg -nostdin -y -loglevel error -i "$wav" -c:a libmp3lame -b:a 128k \
            -id3v2_version 0 "$file"
        /usr/bin/python3 "$tagger" "$file" --title "$title" --artist "$artist" --album "$album" "$@" ;;
    m4a | opus)
        ffmpeg -nostdin -y -loglevel error -i "$wav" -ar 48000 \
            -c:a "$([[ $format == m4a ]] && echo aac || echo libopus)" "$file"
        /usr/bin/python3 "$tagger" "$file" --title "$title" --artist "$artist" --album "$album" "$@" ;;
    ogg)
        oggenc --quiet -t "$title" -a "$artist" -l "$album" -N "$track" -o "$file" "$wav" ;;
    flac)
        flac --silent -f --tag="TITLE=$title" --tag="ARTIST=$artist" --tag="ALBUM=$album" \
            --tag="TRACKNUMBER=$track" -o "$file" "$wav" ;;
    wav)
        ffmpeg -nostdin -y -loglevel error -i "$wav" -c:a pcm_s16le -ac 1 -ar 22050 \
            -metadata title="$title" -metadata artist="$artist" "$file" ;;
    esac
}

# The old way: ID3v1 (and ID3v2) by lame; covers in "Albums".
k="The Kestrels" m="Morning Tones"
song mp3 "$k/$m/01 First Light.mp3" "First Light" "$k" "$m" 1 34 220 1
song mp3 "$k/$m/02 Dew on the Wire.mp3" "Dew on the Wire" "$k" "$m" 2 28 247 2
song mp3 "$k/$m/03 Open Window.mp3" "Open Window" "$k" "$m" 3 31 262 1.5
# ID3v2.4 only, the front and back covers embedded in every song.
a="Ana Vale" n="Night Drive"
picture "$work/front.jpg" "#14213d" "#5e60ce" "Night\nDrive" 1000
picture "$work/back.jpg" "#5e60ce" "#14213d" "Ana Vale"
covers=(--front "$work/front.jpg" --back "$work/back.jpg")
song mp3v2 "$a/$n/01 Tunnel Lamps.mp3" "Tunnel Lamps" "$a" "$n" 1 30 196 2.5 "${covers[@]}"
song mp3v2 "$a/$n/02 Late Exit.mp3" "Late Exit" "$a" "$n" 2 26 175 3 "${covers[@]}"
song mp3v2 "$a/$n/03 Radio Static.mp3" "Radio Static" "$a" "$n" 3 33 294 1.25 "${covers[@]}"
# MP4, Ogg Vorbis and Opus tags; the M4A carries its cover, "Albums" the album's second picture.
p="Pier Nine" h="Harbour Lights"
picture "$work/harbour.jpg" "#023e8a" "#90e0ef" "Harbour\nLights"
song m4a "$p/$h/01 Foghorn.m4a" "Foghorn" "$p" "$h" 1 29 110 0.5 --front "$work/harbour.jpg"
song ogg "$p/$h/02 Slow Tide.ogg" "Slow Tide" "$p" "$h" 2 32 165 0.75
song opus "$p/$h/03 Rope and Rail.opus" "Rope and Rail" "$p" "$h" 3 27 330 2
# Vorbis comments in FLAC and a WAV's own tags; the cover is folder.jpg beside the songs.
s="Moss & Stone" f="Field Notes"
song flac "$s/$f/01 Lichen.flac" "Lichen" "$s" "$f" 1 30 208 1
song flac "$s/$f/02 Dry Stone Wall.flac" "Dry Stone Wall" "$s" "$f" 2 25 233 1.75
song wav "$s/$f/03 Field Recording.wav" "Field Recording" "$s" "$f" 3 24 392 4
picture "$music/$s/$f/folder.jpg" "#606c38" "#dda15e" "Field\nNotes"

# Covers by album name: "<album>.jpg" in front, "<album>b.jpg" the second picture.
picture "$albums/Morning Tones.jpg" "#f4a261" "#e76f51" "Morning\nTones"
picture "$albums/Morning Tonesb.jpg" "#2a9d8f" "#264653" "The Kestrels"
picture "$albums/Harbour Lightsb.jpg" "#0077b6" "#caf0f8" "Pier Nine"

touch "$stamp"
echo "Demo library: $(find "$music" -type f ! -name '.*' ! -name '*.jpg' | wc -l) songs in $music"
