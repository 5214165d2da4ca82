#!/usr/bin/env bash
# Makes the demo music library: a dozen short songs in four albums, encoded by the real encoders
# (lame, ffmpeg, oggenc, flac) and tagged with title, artist and album (MP3 and MP2 with an ID3v1
# tag, which the song cards read), and cover pictures for some of the albums.
#
# Usage: scripts/demo-library.sh MUSIC_FOLDER ALBUMS_FOLDER
# Idempotent: a library that is complete is left as it is.
set -euo pipefail
music="$1"
albums="$2"
stamp="$music/.demo-library-2"
[[ -e "$stamp" ]] && exit 0
# An earlier version of this demo is replaced whole (the folder holds only the demo).
if compgen -G "$music/.demo-library-*" >/dev/null; then
    rm -rf "$music"
fi

mkdir -p "$music" "$albums"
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

# song FORMAT FILE TITLE ARTIST ALBUM TRACK SECONDS BASE-HZ BEAT-HZ
song() {
    local format="$1" file="$music/$2" title="$3" artist="$4" album="$5" track="$6"
    local wav="$work/source.wav"
    mkdir -p "$(dirname "$file")"
    tune "$wav" "$7" "$8" "$9"
    case "$format" in
    mp3) # lame writes the ID3v1 tag at the end and an ID3v2 tag in front
        lame --quiet -b 128 --add-id3v2 --tt "$title" --ta "$artist" --tl "$album" \
            --tn "$track" --ty 2026 "$wav" "$file" ;;
    mp2) # ffmpeg's MP2 writer adds no tag: id3v2 -1 writes the ID3v1 one
        ffmpeg -nostdin -y -loglevel error -i "$wav" -c:a mp2 -b:a 192k "$file"
        id3v2 -1 -t "$title" -a "$artist" -A "$album" -T "$track" "$file" >/dev/null ;;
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

k="The Kestrels" m="Morning Tones"
song mp3 "$k/$m/01 First Light.mp3" "First Light" "$k" "$m" 1 34 220 1
song mp3 "$k/$m/02 Dew on the Wire.mp3" "Dew on the Wire" "$k" "$m" 2 28 247 2
song mp3 "$k/$m/03 Open Window.mp3" "Open Window" "$k" "$m" 3 31 262 1.5
a="Ana Vale" n="Night Drive"
song mp3 "$a/$n/01 Tunnel Lamps.mp3" "Tunnel Lamps" "$a" "$n" 1 30 196 2.5
song mp3 "$a/$n/02 Late Exit.mp3" "Late Exit" "$a" "$n" 2 26 175 3
song mp3 "$a/$n/03 Radio Static.mp3" "Radio Static" "$a" "$n" 3 33 294 1.25
# Only MP3 files are tag-read for the cards; the others are named "Artist - Title" so the cards
# show both from the name.
p="Pier Nine" h="Harbour Lights"
song mp2 "$p/$h/$p - Foghorn.mp2" "Foghorn" "$p" "$h" 1 29 110 0.5
song ogg "$p/$h/$p - Slow Tide.ogg" "Slow Tide" "$p" "$h" 2 32 165 0.75
song ogg "$p/$h/$p - Rope and Rail.ogg" "Rope and Rail" "$p" "$h" 3 27 330 2
s="Moss & Stone" f="Field Notes"
song flac "$s/$f/$s - Lichen.flac" "Lichen" "$s" "$f" 1 30 208 1
song flac "$s/$f/$s - Dry Stone Wall.flac" "Dry Stone Wall" "$s" "$f" 2 25 233 1.75
song wav "$s/$f/$s - Field Recording.wav" "Field Recording" "$s" "$f" 3 24 392 4

# Covers by album name: "<album>.jpg" in front, "<album>b.jpg" the second picture.
cover() { # file colour-from colour-to text
    local out="$albums/$1"
    if ! /usr/bin/convert -size 400x400 "gradient:$2-$3" -gravity center -fill white \
        -pointsize 44 -annotate 0 "$4" -quality 90 "$out" 2>/dev/null; then
        /usr/bin/convert -size 400x400 "gradient:$2-$3" -quality 90 "$out"
    fi
}
cover "Morning Tones.jpg" "#f4a261" "#e76f51" "Morning\nTones"
cover "Morning Tonesb.jpg" "#2a9d8f" "#264653" "The Kestrels"
cover "Night Drive.jpg" "#14213d" "#5e60ce" "Night\nDrive"
cover "Harbour Lightsb.jpg" "#023e8a" "#90e0ef" "Harbour\nLights"

touch "$stamp"
echo "Demo library: $(find "$music" -type f ! -name '.*' | wc -l) songs in $music"
