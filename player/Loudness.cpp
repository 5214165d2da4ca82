/*
 * Turns ReplayGain tag text into numbers and picks a song's linear gain from tags or a
 * measurement, limited by its peak.
 */
#include "player/Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kj::player {

namespace {
// Quieter than this is silence: nothing to bring up.
constexpr double kSilentLufs = -70.0;
} // namespace

// Leading spaces and an optional unit "dB", "db" or "DB" are accepted. The copy gives strtod a
// terminated string, and isfinite rejects "inf" and "nan".
std::optional<double> ParseReplayGain(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    const std::string s(text);
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(value))
        return std::nullopt;
    std::string_view rest(end);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (!rest.empty() && rest != "dB" && rest != "db" && rest != "DB")
        return std::nullopt;
    return value;
}

// In track mode only the track gain counts; album mode accepts either gain, matching the fallback
// in LoudnessGain.
bool TagsGiveGain(LoudnessMode mode, const StreamInfo& info) {
    return mode != LoudnessMode::Off &&
           (info.trackGain || (mode == LoudnessMode::Album && info.albumGain));
}

float LoudnessGain(const SoundSettings& settings, const StreamInfo& info,
                   const std::optional<Measured>& measured) {
    if (settings.loudness == LoudnessMode::Off)
        return 1.0f;
    std::optional<double> db, peak;
    if (settings.loudness == LoudnessMode::Album && info.albumGain) {
        // Tag gains are relative to kTargetLufs, so a target 3 dB above it adds 3 dB to the tag.
        db = *info.albumGain + (settings.target - SoundSettings::kTargetLufs);
        peak = info.albumPeak ? info.albumPeak : info.trackPeak;
    } else if (info.trackGain) {
        db = *info.trackGain + (settings.target - SoundSettings::kTargetLufs);
        peak = info.trackPeak;
    } else if (measured && measured->lufs > kSilentLufs) {
        db = settings.target - measured->lufs;
        peak = measured->peak;
    }
    if (!db)
        return 1.0f;
    if (!peak && measured)
        peak = measured->peak;
    // Decibels become a linear factor: -6 dB gives about 0.501 and +6 dB about 1.995.
    double gain = std::pow(10.0, *db / 20.0);
    if (gain > 1.0)
        gain = peak && *peak > 0 ? std::min(gain, 1.0 / *peak) : 1.0;
    return static_cast<float>(gain);
}

} // namespace kj::player
