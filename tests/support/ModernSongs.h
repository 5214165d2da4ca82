#pragma once

#include <QColor>
#include <string>

// Songs made by real encoders (ffmpeg) and tagged by outside taggers (ffmpeg's own metadata, or
// Debian's python3-mutagen through scripts/tag-song.py), for the tests of the tag readers.
namespace kj::test {

// Half a second of sine at `path`, its format chosen by the extension (.mp3 .flac .ogg .opus .m4a
// .wv); `ffmpegArgs` go to the encoder (e.g. "-metadata title=X"), then `taggerArgs`, when not
// empty, to scripts/tag-song.py. Empty when a tool failed.
std::string makeSong(const std::string& path, const std::string& ffmpegArgs,
                     const std::string& taggerArgs = {});

// A picture of one colour, w x h, saved at `path` in the format of its extension.
std::string makePicture(const std::string& path, QColor colour, int w = 64, int h = 64);

// Whether ffmpeg and Debian's python3 with mutagen are there.
bool haveEncoders();

} // namespace kj::test
