#pragma once
#include "platform/userfolder/UserFolder.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kj::player {

// The folder "winamp.ini" and "winamp.m3u" live in: the running program's own, or for a system
// install the user's folder `name` (see platform/userfolder), made when missing. Empty, with the
// reason in `error`, when the home folder is unusable or the folder is not the user's own.
std::filesystem::path PlayerFolder(std::string* error,
                                   std::string_view name = userfolder::kPlayerFolderName);

} // namespace kj::player
