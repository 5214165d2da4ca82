#pragma once
// Many paths in one WM_COPYDATA record: each path followed by its NUL, as many as one frame
// carries. The jukebox packs them, the player splits them; both sides share these rules.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kj::wire {

// Packs paths[from...] into `batch` (replacing what it held): each path and its NUL, in order,
// until the next one would not fit into one frame's payload. A path too long for a frame of its
// own is passed over, as a record of one path that long cannot be sent either. The index of the
// first path not taken; paths.size() when all are taken.
std::size_t PackPaths(std::span<const std::string> paths, std::size_t from, std::string& batch);

// The paths of a batch, in order, or nothing when it is malformed: empty, longer than a frame's
// payload, not ending in a NUL, or holding an empty path (two NULs in a row, or a NUL first).
std::optional<std::vector<std::string_view>> SplitPaths(std::span<const std::uint8_t> batch);

} // namespace kj::wire
