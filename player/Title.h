#pragma once
// The text rules for naming a song: in the playlist file and in the window title.
#include <cstddef>
#include <string>
#include <string_view>

namespace kj::player {

// "Artist - Title" from the tags; only the one that is there when the other is missing; the file
// name without folder and extension when the file has neither.
std::string DisplayName(std::string_view artist, std::string_view title, std::string_view path);

// The window title for entry `index` (0-based): "N. " + display, N = index + 1.
std::string WindowTitle(std::size_t index, std::string_view display);

// The title while no song has been started.
inline constexpr std::string_view kIdleTitle = "Winamp";

} // namespace kj::player
