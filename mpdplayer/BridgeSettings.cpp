/*
 * Reads the [MPD] section of the given ini file into a BridgeSettings; each value is read as a
 * string of at most kMaxValue characters, and empty when the key is absent.
 */
#include "mpdplayer/BridgeSettings.h"

#include "platform/profile/Profile.h"

#include <charconv>

namespace kj::mpd {

namespace {
constexpr std::size_t kMaxValue = 4096;
} // namespace

BridgeSettings ReadBridgeSettings(const std::filesystem::path& file) {
    const auto read = [&](const char* key) {
        return profile::ReadString(file, kSettingsSection, key, "", kMaxValue);
    };
    BridgeSettings s;
    s.host = read("host");
    const std::string port = read("port");
    unsigned value = 0;
    // The port is taken only when the whole string is one number below 65536: "6600x", "-1" and
    // "70000" are ignored, and so is an empty value, which leaves port 0.
    if (const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        ec == std::errc{} && end == port.data() + port.size() && value < 65536)
        s.port = value;
    s.password = read("password");
    s.music = read("music");
    s.fifo = read("fifo");
    return s;
}

} // namespace kj::mpd
