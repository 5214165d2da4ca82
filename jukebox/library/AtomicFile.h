#pragma once

#include <filesystem>
#include <string_view>

namespace kj::library {

// Replaces `file` with `contents` so that a crash leaves either the old or the new file, never a
// torn one: a temporary file beside it, written, synced, then renamed over it. False on failure,
// with the old file untouched.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

} // namespace kj::library
