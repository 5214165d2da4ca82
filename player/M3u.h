#pragma once
// The playlist file "winamp.m3u":
//   #EXTM3U
//   #EXTINF:<seconds>,<Artist - Title>     seconds -1 when not known yet
//   <path>
// one #EXTINF line before each path, lines ending in "\n".
#include "player/Playlist.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kj::player {

// True when `path` comes back from the playlist file as it went in: a line break would split its
// line, blanks at either end are trimmed off a line when it is read, and a line that starts with
// "#" is a comment.
bool FitsM3u(std::string_view path);

std::string FormatM3u(const std::vector<Entry>& entries);

// The entries of a playlist text: every line that is neither empty nor starts with "#" is a
// path (relative paths are taken from `base`); an #EXTINF line gives the next path its length
// and name.
std::vector<Entry> ParseM3u(std::string_view text, const std::filesystem::path& base);

bool WriteM3u(const std::filesystem::path& file, const std::vector<Entry>& entries,
              std::string* error = nullptr);
// The entries of `file`; none when it is missing or unreadable.
std::vector<Entry> ReadM3u(const std::filesystem::path& file);

} // namespace kj::player
