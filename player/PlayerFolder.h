#pragma once
#include <filesystem>

namespace kj::player {

// The folder "winamp.ini" and "winamp.m3u" live in: the running program's own, or for a system
// install the user's player folder (see platform/userfolder), made when missing.
std::filesystem::path PlayerFolder();

} // namespace kj::player
