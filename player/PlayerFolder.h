#pragma once
#include <filesystem>
#include <string>

namespace kj::player {

// The folder "winamp.ini" and "winamp.m3u" live in: the running program's own, or for a system
// install the user's player folder (see platform/userfolder), made when missing. Empty, with the
// reason in `error`, when the home folder is unusable or the folder is not the user's own.
std::filesystem::path PlayerFolder(std::string* error);

} // namespace kj::player
