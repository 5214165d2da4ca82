#pragma once
// The bridge's own settings, section [MPD] of "mpd.ini" in its folder:
//   host=      MPD's host name, address or socket path; empty: $MPD_HOST, else MPD's default
//   port=      its TCP port; empty: $MPD_PORT, else 6600
//   password=  empty: the "password@host" form of $MPD_HOST, else none
//   music=     the folder the jukebox sees as MPD's music folder (see PathMap)
//   fifo=      the FIFO that MPD's fifo output writes (format "11025:16:2"); empty: no monitor
//   sound
#include <filesystem>
#include <string>

namespace kj::mpd {

struct BridgeSettings {
    std::string host;
    unsigned port = 0;
    std::string password;
    std::string music;
    std::string fifo;
};

inline constexpr const char* kSettingsFile = "mpd.ini";
inline constexpr const char* kSettingsSection = "MPD";

BridgeSettings ReadBridgeSettings(const std::filesystem::path& file);

} // namespace kj::mpd
