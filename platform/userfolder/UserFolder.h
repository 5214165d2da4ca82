#pragma once
// Where a program keeps the files that live beside it ("jukebox.ini", "rndbuffer.m3u", "Albums",
// the pictures; the player's "winamp.ini" and "winamp.m3u").
//
// A program folder as `cmake --install` lays it out holds them itself. A system install (the
// Debian package) is never written: its programs live in folders under one install root
// (/usr/lib/kestrivane-jukebox) that carries the file "system-install", and each user keeps
// those files in a folder of their own in the XDG data folder, "$XDG_DATA_HOME/kestrivane-jukebox"
// (else "~/.local/share/kestrivane-jukebox"), with the player's files in its folder "player".
#include <filesystem>
#include <string>
#include <string_view>

namespace kj::userfolder {

inline constexpr std::string_view kSystemMarker = "system-install";
inline constexpr std::string_view kFolderName = "kestrivane-jukebox";
inline constexpr std::string_view kPlayerFolderName = "player";

// What the XDG rules read from the environment; empty when unset.
struct XdgEnvironment {
    std::string home;       // $HOME, else the user's home from the password database
    std::string dataHome;   // $XDG_DATA_HOME
    std::string configHome; // $XDG_CONFIG_HOME
    std::string musicDir;   // $XDG_MUSIC_DIR
    static XdgEnvironment FromProcess();
};

// True when `programFolder` (a program's own folder) belongs to a system install: its parent,
// the install root, carries the marker file.
bool IsSystemInstall(const std::filesystem::path& programFolder);

// True when `value` can be written as one value of a settings line: no line break or other
// control character (which would start lines of their own), and for a list of folders such as
// "Dirs" no ";" (which separates them).
bool FitsSetting(std::string_view value, bool folderList);

// The XDG data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path DataHome(const XdgEnvironment& env);
// The user's folder of a system install.
std::filesystem::path UserFolder(const XdgEnvironment& env);

// Why the home folder cannot be used, empty when it can: every folder above is made from it, and
// an empty or relative one would put them (and the player started from there) under whatever
// folder the program was started in.
std::string HomeProblem(const XdgEnvironment& env);

// Makes `folder` (mode 0700) and its parents when missing, and checks that it is a folder of this
// user that nobody else may write, as a folder holding a program that is started must be. False
// with the reason and the remedy in `error` otherwise.
bool MakeOwnFolder(const std::filesystem::path& folder, std::string* error);

// The user's music folder: $XDG_MUSIC_DIR, else XDG_MUSIC_DIR of "user-dirs.dirs" in the XDG
// config folder (as xdg-user-dir reads it), else ~/Music. A value that "Dirs" cannot hold (see
// FitsSetting) is passed over like a relative one.
std::filesystem::path MusicFolder(const XdgEnvironment& env);
// XDG_MUSIC_DIR of the text of a "user-dirs.dirs" file ("$HOME/..." or an absolute path, in
// double quotes); empty when the file does not name it.
std::filesystem::path MusicDirOfUserDirs(std::string_view text, const std::filesystem::path& home);

} // namespace kj::userfolder
