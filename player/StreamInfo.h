#pragma once
#include <cstdint>
#include <string>

namespace kj::player {

// What the player knows about one song file.
struct StreamInfo {
    int sampleRate = 0; // Hz
    int bitRate = 0;    // bit/s
    int channels = 0;
    std::int64_t durationMs = 0;
    std::string artist;
    std::string title;
};

} // namespace kj::player
