#pragma once
#include <cstdint>
#include <optional>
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
    std::string album;
    int track = 0; // the track number on its album, 0 unknown
    // ReplayGain as tagged: gains in dB, peaks as a fraction of full scale.
    std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
    bool operator==(const StreamInfo&) const = default;
};

// The song's length as the length message gives it: the whole seconds it has completed, and one
// for a song shorter than that (none without a song). The window ends a song 0.2 s before this
// length; a length rounded up past the real end would leave it no moment to do so.
inline std::int64_t LengthSeconds(std::int64_t durationMs) {
    if (durationMs <= 0)
        return 0;
    return durationMs < 1000 ? 1 : durationMs / 1000;
}

} // namespace kj::player
