#pragma once
// The gain that brings a song to the loudness target: from its ReplayGain tags, else from an
// EBU R128 measurement, never so much that its peak would clip.
#include "player/SoundSettings.h"
#include "player/StreamInfo.h"

#include <optional>
#include <string_view>

namespace kj::player {

// A song measured by EBU R128: its integrated loudness (LUFS) and its sample peak (a fraction of
// full scale).
struct Measured {
    double lufs = 0;
    double peak = 0;
};

// A tag's number: "-6.48 dB", "+2.1 dB", "0.988553"; nothing for text that is not one.
std::optional<double> ParseReplayGain(std::string_view text);

// True when the song's own tags give its gain in `mode` (the measurement is not needed).
bool TagsGiveGain(LoudnessMode mode, const StreamInfo& info);

// The linear gain of a song in `settings`: 1 with loudness off; the album's tags (album mode),
// else the track's, else the measurement, else 1. A gain above 1 is kept below the clipping of
// the known peak, and with no peak known the song is never raised.
float LoudnessGain(const SoundSettings& settings, const StreamInfo& info,
                   const std::optional<Measured>& measured);

} // namespace kj::player
