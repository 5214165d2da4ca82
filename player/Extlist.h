#pragma once
// The `extlist` key of section [Winamp] in "winamp.ini": the file extensions the player decodes,
// separated by colons ("MP3:MP2:WAV:OGG:FLAC").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kj::player {

std::string JoinExtensions(const std::vector<std::string>& extensions);

// The ini text with `extlist=<value>` added to section [Winamp] (created at the end when
// missing), or nothing when that section already has an extlist key. Names are matched without
// regard to case; every other byte and the file's line ending are kept.
std::optional<std::string> WithExtlist(std::string_view ini, std::string_view value);

// Adds the key to the file (created when missing) unless it has one; false only on a failed write.
bool EnsureExtlist(const std::filesystem::path& iniFile, std::string_view value,
                   std::string* error = nullptr);

} // namespace kj::player
