#pragma once
// A music folder of sixteen songs of 2 to 2.7 seconds made by real encoders (lame, oggenc, flac,
// ffmpeg), each with the title and artist its song card shows.
#include <string>
#include <vector>

namespace kj::test {

struct SoakSong {
    std::string file;  // the name in the music folder
    std::string title; // what its card and the now-playing lines show
    std::string artist;
};

// The songs, made once per build in "test-media-soak" of the build folder and copied into
// `music`; the same list, in file-name order.
std::vector<SoakSong> MakeSoakLibrary(const std::string& music);

} // namespace kj::test
