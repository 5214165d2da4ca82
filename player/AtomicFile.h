#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kj::player {

// Replaces `path` with `content` through a temporary file in the same folder, fsync and rename,
// so readers see the old file or the new one, never a torn one.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string* error = nullptr);

// The whole file; nothing when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

} // namespace kj::player
