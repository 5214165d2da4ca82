#pragma once
// The `extlist` key of section [Winamp] in "winamp.ini": the file extensions the player decodes,
// separated by colons ("MP3:MP2:WAV:OGG:FLAC").
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kj::player {

std::string JoinExtensions(const std::vector<std::string>& extensions);

// Adds `extlist=<value>` to section [Winamp] of the file (created when missing) unless the
// section has the key, by the rules of the settings reader and writer (platform/profile): names
// without regard to case, the first [Winamp] section, every other byte and the line ending kept.
// False only on a failed write.
bool EnsureExtlist(const std::filesystem::path& iniFile, std::string_view value,
                   std::string* error = nullptr);

} // namespace kj::player
