#pragma once
#include <filesystem>

namespace kj::player {

// The folder of the running program ("winamp.ini" and "winamp.m3u" live beside it).
std::filesystem::path PlayerFolder();

} // namespace kj::player
