#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kj::library {

// Appends the entries of the playlist file "winamp.m3u" to `playlist` (PlayList1), in file order.
// Each line, trimmed of spaces, is an entry unless it is empty or starts with "#EXT" (exact
// case). Lines end at LF; a CR before the LF is dropped. A file that is missing or cannot be read
// adds nothing.
void GetM3UFile(const std::filesystem::path& file, std::vector<std::string>& playlist);

} // namespace kj::library
