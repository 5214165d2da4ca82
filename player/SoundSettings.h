#pragma once
// The sound settings of "winamp.ini" (section [Winamp]); the defaults keep the songs as they are.
#include <filesystem>
#include <string_view>

namespace kj::player {

enum class LoudnessMode { Off, Track, Album };

struct SoundSettings {
    static constexpr double kTargetLufs = -18.0; // ReplayGain's reference level
    static constexpr double kMaxCrossfade = 12.0;
    LoudnessMode loudness = LoudnessMode::Off; // `Loudness` = off | track | album
    double target = kTargetLufs;               // `LoudnessTarget`, LUFS (-40 to 0)
    double crossfadeSeconds = 0;               // `CrossfadeSeconds` (0 to 12; 0 is off)
};

// One value of each key as written; a value that does not read keeps the default.
SoundSettings ParseSoundSettings(std::string_view loudness, std::string_view target,
                                 std::string_view crossfade);
SoundSettings ReadSoundSettings(const std::filesystem::path& iniFile);

} // namespace kj::player
