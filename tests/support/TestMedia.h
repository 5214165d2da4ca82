#pragma once
// Short sound files made by real encoders, once per build, in "test-media-player" of the build
// folder (or beside the test program), shared by the test processes that ctest runs side by side.
#include <string>

namespace kj::test {

struct Media {
    std::string folder;
    std::string tone;    // tone.mp3: 440 Hz, 2 s, 44.1 kHz stereo, 128 kbit/s (lame), Ann - Tone
    std::string ogg;     // two.ogg: 660 Hz, 1 s (oggenc), Bob - Two
    std::string flac;    // three.flac: 550 Hz, 1 s (flac), Cid - Three
    std::string wav;     // plain.wav: 22.05 kHz mono 16-bit, 1 s, no tags
    std::string mp2;     // layer2.mp2: 1 s (ffmpeg), Dee - Four
    std::string corrupt; // corrupt.mp3: random bytes
    std::string missing; // missing.mp3: no such file
};

const Media& TestMedia();

} // namespace kj::test
