/*
 * Turns the three sound keys of the ini file's [Winamp] section into SoundSettings.
 * ReadSoundSettings fetches each raw string through the profile reader, and ParseSoundSettings
 * checks them, so text that fails to parse leaves that field at its default.
 */
#include "player/SoundSettings.h"

#include "platform/profile/Profile.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace kj::player {

namespace {

// The length limit handed to profile::ReadString for each of the three values.
constexpr std::size_t kMaxValue = 64;

// Case-insensitive match of the whole text; texts of different lengths never match.
bool SameText(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Parses all of `text` (one leading '+' allowed) as a number within [low, high]. With -40..0,
// "-23" gives -23, while "5", "-23dB" or an empty text give nothing.
std::optional<double> Number(std::string_view text, double low, double high) {
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [at, ec] =
        std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, value);
    if (ec != std::errc{} || at != end || !(value >= low && value <= high)) // NaN too
        return std::nullopt;
    return value;
}

} // namespace

SoundSettings ParseSoundSettings(std::string_view loudness, std::string_view target,
                                 std::string_view crossfade) {
    SoundSettings s;
    // Any other text, "off" or empty included, leaves LoudnessMode::Off.
    if (SameText(loudness, "track"))
        s.loudness = LoudnessMode::Track;
    else if (SameText(loudness, "album"))
        s.loudness = LoudnessMode::Album;
    s.target = Number(target, -40.0, 0.0).value_or(s.target);
    s.crossfadeSeconds = Number(crossfade, 0.0, SoundSettings::kMaxCrossfade).value_or(0.0);
    return s;
}

SoundSettings ReadSoundSettings(const std::filesystem::path& iniFile) {
    const auto read = [&](std::string_view key) {
        return profile::ReadString(iniFile, "Winamp", key, "", kMaxValue);
    };
    return ParseSoundSettings(read("Loudness"), read("LoudnessTarget"), read("CrossfadeSeconds"));
}

} // namespace kj::player
