// The settings file "jukebox.ini" in the program's folder: the one way it is read and written.
#pragma once

#include "jukebox/core/SettingKeys.h"
#include "platform/profile/Profile.h"

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kj {

using settings::kDirsCapacity;
using settings::kRestoreCapacity;
using settings::kStartupCapacity;

// The settings file of a program that lives in `programFolder`.
std::filesystem::path SettingsPath(const std::filesystem::path& programFolder);

// The value of a key, cut to capacity - 1 characters and trimmed of spaces. An absent key (or
// section, or file) reads as the settings file's own path, never as an empty text.
std::string ReadSetting(const std::filesystem::path& settingsPath, std::string_view section,
                        std::string_view key, std::size_t capacity);

// Sets one key, keeping every other line of the file as it was. False when it was not written.
bool WriteSetting(const std::filesystem::path& settingsPath, std::string_view section,
                  std::string_view key, std::string_view value);

// Sets several keys of one section in one replacement of the file: all of them, or none.
bool WriteSettings(const std::filesystem::path& settingsPath, std::string_view section,
                   std::initializer_list<profile::Entry> entries);

} // namespace kj
