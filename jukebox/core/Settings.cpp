/*
 * Wraps the profile library for the settings file. Reads pass the file's own path as the default,
 * so an absent key comes back as that path, and then trim spaces from both ends. Writes pass
 * straight through.
 */
#include "jukebox/core/Settings.h"

#include "platform/profile/Profile.h"

namespace kj {

std::filesystem::path SettingsPath(const std::filesystem::path& programFolder) {
    return programFolder / "jukebox.ini";
}

std::string ReadSetting(const std::filesystem::path& settingsPath, std::string_view section,
                        std::string_view key, std::size_t capacity) {
    const std::string path = settingsPath.string();
    // With the path as the default, an absent key can be told apart from a key set to an empty
    // text.
    std::string text = profile::ReadString(settingsPath, section, key, path, capacity);
    const auto first = text.find_first_not_of(' ');
    // A value of only spaces gives an empty string; only spaces are trimmed, not tabs.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool WriteSetting(const std::filesystem::path& settingsPath, std::string_view section,
                  std::string_view key, std::string_view value) {
    return profile::WriteString(settingsPath, section, key, value);
}

bool WriteSettings(const std::filesystem::path& settingsPath, std::string_view section,
                   std::initializer_list<profile::Entry> entries) {
    return profile::WriteStrings(settingsPath, section, {entries.begin(), entries.size()});
}

} // namespace kj
