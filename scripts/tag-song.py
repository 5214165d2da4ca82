#!/usr/bin/python3
"""Tags a song the way today's taggers do, with Debian's python3-mutagen.

tag-song.py FILE [--title T] [--artist A] [--album B] [--albumartist C] [--track N]
                 [--disc N] [--year Y] [--genre G] [--id3v23]
                 [--front PIC] [--back PIC] [--picture PIC]

MP3 gets ID3v2.4 in UTF-8 (ID3v2.3 in UTF-16 with --id3v23) and no ID3v1; FLAC, Ogg Vorbis and
Opus get Vorbis comments; M4A gets MP4 atoms. Pictures are embedded as front cover, back cover or
"other" (MP4 has no picture types: they are stored in the order given).
"""
import argparse
import base64

import mutagen
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis

FRONT, BACK, OTHER = 3, 4, 0


def mime_of(data):
    return "image/png" if data.startswith(b"\x89PNG") else "image/jpeg"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--title")
    parser.add_argument("--artist")
    parser.add_argument("--album")
    for field in ("albumartist", "track", "disc", "year", "genre"):
        parser.add_argument("--" + field)
    parser.add_argument("--id3v23", action="store_true")
    for kind in ("front", "back", "picture"):
        parser.add_argument("--" + kind, action="append", default=[])
    args = parser.parse_args()

    pictures = [(kind, open(p, "rb").read())
                for kind, paths in ((FRONT, args.front), (BACK, args.back), (OTHER, args.picture))
                for p in paths]
    text = {"title": args.title, "artist": args.artist, "album": args.album,
            "albumartist": args.albumartist, "tracknumber": args.track, "discnumber": args.disc,
            "date": args.year, "genre": args.genre}
    text = {k: v for k, v in text.items() if v is not None}
    path = args.file.lower()

    if path.endswith(".mp3"):
        tags = ID3()
        encoding = 1 if args.id3v23 else 3  # UTF-16 with a byte-order mark, or UTF-8
        for key, frame in (("title", TIT2), ("artist", TPE1), ("album", TALB),
                           ("albumartist", TPE2), ("tracknumber", TRCK), ("discnumber", TPOS),
                           ("date", TDRC), ("genre", TCON)):
            if key in text:
                tags.add(frame(encoding=encoding, text=[text[key]]))
        for i, (kind, data) in enumerate(pictures):
            tags.add(APIC(encoding=encoding, mime=mime_of(data), type=kind, desc="p%d" % i,
                          data=data))
        tags.save(args.file, v1=0, v2_version=3 if args.id3v23 else 4)
        return

    song = mutagen.File(args.file)
    if isinstance(song, MP4):
        for key, atom in (("title", "\xa9nam"), ("artist", "\xa9ART"), ("album", "\xa9alb"),
                          ("albumartist", "aART"), ("date", "\xa9day"), ("genre", "\xa9gen")):
            if key in text:
                song[atom] = [text[key]]
        for key, atom in (("tracknumber", "trkn"), ("discnumber", "disk")):
            if key in text:
                song[atom] = [(int(text[key]), 0)]
        if pictures:
            song["covr"] = [MP4Cover(data, MP4Cover.FORMAT_PNG if mime_of(data) == "image/png"
                                     else MP4Cover.FORMAT_JPEG) for _, data in pictures]
    else:
        for key, value in text.items():
            song[key] = [value]
        for kind, data in pictures:
            picture = Picture()
            picture.type, picture.mime, picture.data = kind, mime_of(data), data
            if isinstance(song, FLAC):
                song.add_picture(picture)
            elif isinstance(song, (OggVorbis, OggOpus)):
                song.tags.setdefault("metadata_block_picture", [])
                song["metadata_block_picture"] = song.tags.get("metadata_block_picture", []) + [
                    base64.b64encode(picture.write()).decode("ascii")]
    song.save()


if __name__ == "__main__":
    main()
