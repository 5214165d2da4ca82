#pragma once
// The user's folder of a system install (see UserFolder.h), made on the first start from the
// installed defaults and completed on every later start: what is missing is added, nothing the
// user has is replaced, and nothing of the install is written.
#include <filesystem>
#include <string>
#include <string_view>

namespace kj::userfolder {

inline constexpr std::string_view kSampleSettings = "jukebox.ini.sample";

// The installed player of a system install whose jukebox lives in `programFolder`.
std::filesystem::path InstalledPlayer(const std::filesystem::path& programFolder);

// The sample settings with its placeholders @WinampPath@ (the player's folder) and @Dirs@ (the
// music folders) filled in.
std::string FillSample(std::string_view sample, std::string_view winampPath, std::string_view dirs);

// Makes in `userFolder`, from the installed jukebox's folder `programFolder`: "jukebox.ini" (the
// sample, naming the user's player folder and `music`), an empty "rndbuffer.m3u", "Albums",
// copies of the pictures, and the player's folder "player" with "winamp.ini", an empty
// "winamp.m3u" and "winamp.exe", a link to the installed player that is kept pointing at it (a
// real program put there instead is left alone). The folder and "player" are made private
// (MakeOwnFolder) and refused when another user owns or may write them. False with the reason in
// `error` when a part cannot be made or a new "jukebox.ini" could not hold the folders.
bool MakeUserFolder(const std::filesystem::path& programFolder,
                    const std::filesystem::path& userFolder, const std::filesystem::path& music,
                    std::string* error);

} // namespace kj::userfolder
