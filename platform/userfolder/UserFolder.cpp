/*
 * Works out, from the process environment, where a system install keeps each user's files, and
 * makes that folder safely. XdgEnvironment::FromProcess gathers HOME and the XDG variables once;
 * DataHome and UserFolder derive the data folder from them, and MusicFolder picks a music folder
 * from $XDG_MUSIC_DIR, then the "user-dirs.dirs" file, then ~/Music. HomeProblem reports a home
 * folder that every derived path would wrongly rest on. MakeOwnFolder creates a folder and refuses
 * it unless this user owns it and nobody else may write it.
 */
#include "platform/userfolder/UserFolder.h"

#include "platform/files/WholeFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::userfolder {
namespace {

// An unset variable reads as empty, so callers treat unset and empty alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The XDG rules take a variable only when it holds an absolute path.
bool Absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

} // namespace

XdgEnvironment XdgEnvironment::FromProcess() {
    XdgEnvironment env{Env("HOME"), Env("XDG_DATA_HOME"), Env("XDG_CONFIG_HOME"),
                       Env("XDG_MUSIC_DIR")};
    // Only an empty HOME falls back to the password database; a set but relative HOME is kept as
    // it is, for HomeProblem to report.
    if (env.home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            env.home = pw->pw_dir;
    return env;
}

bool FitsSetting(std::string_view value, bool folderList) {
    for (const char c : value) {
        // Bytes are compared unsigned so that UTF-8 bytes (0x80 and above) pass: "Musik/Ähnlich"
        // fits, while "a;b" fails only for a folder list.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || (folderList && c == ';'))
            return false;
    }
    return true;
}

bool IsSystemInstall(const fs::path& programFolder) {
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable install root from throwing; any error
    // counts as no system install. For "/opt/x/bin" this looks for "/opt/x/system-install".
    return fs::is_regular_file(programFolder.parent_path() / kSystemMarker, ec);
}

fs::path DataHome(const XdgEnvironment& env) {
    // A relative $XDG_DATA_HOME is ignored as if unset: "share" gives "$HOME/.local/share".
    return Absolute(env.dataHome) ? fs::path(env.dataHome) : fs::path(env.home) / ".local/share";
}

fs::path UserFolder(const XdgEnvironment& env) {
    return DataHome(env) / kFolderName;
}

std::string HomeProblem(const XdgEnvironment& env) {
    if (env.home.empty())
        return "HOME is not set and the password database names no home folder for this user; "
               "set HOME to your home folder";
    if (!Absolute(env.home))
        return "the home folder \"" + env.home + "\" is not an absolute path; set HOME to one";
    return {};
}

bool MakeOwnFolder(const fs::path& folder, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::error_code ec;
    // The parents get the default mode; only `folder` itself is made with 0700.
    if (fs::create_directories(folder.parent_path(), ec); ec)
        return fail("cannot make " + folder.parent_path().string() + ": " + ec.message());
    // EEXIST is accepted so that an existing folder goes on to the checks below; its mode is
    // checked, never changed.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot make " + folder.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return fail("cannot read " + folder.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return fail("cannot make " + folder.string() + ": something else is in the way");
    // Compared with the effective user, the one whose files the program will create.
    if (st.st_uid != ::geteuid())
        return fail(folder.string() + " belongs to another user; move it aside");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return fail(folder.string() + " may be written by other users; chmod go-w '" +
                    folder.string() + "'");
    return true;
}

fs::path MusicDirOfUserDirs(std::string_view text, const fs::path& home) {
    constexpr std::string_view key = "XDG_MUSIC_DIR=\"";
    // The first line that starts exactly with the key and holds a usable value wins; a value that
    // is neither "$HOME"-based nor absolute is passed over and the search goes on.
    // "XDG_MUSIC_DIR=\"$HOME/Musik\"" with home "/home/u" gives "/home/u/Musik".
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // On a last line without "\n", `end` is the text's size, so `at` passes it and the loop
        // ends.
        at = end + 1;
        if (!line.starts_with(key))
            continue;
        line.remove_prefix(key.size());
        const auto close = line.find('"');
        if (close == std::string_view::npos)
            continue;
        const std::string_view value = line.substr(0, close);
        if (value.starts_with("$HOME/"))
            return home / value.substr(6);
        if (value == "$HOME")
            return home;
        if (value.starts_with('/'))
            return fs::path(value);
    }
    return {};
}

fs::path MusicFolder(const XdgEnvironment& env) {
    const auto usable = [](const std::string& folder) {
        return Absolute(folder) && FitsSetting(folder, true);
    };
    if (usable(env.musicDir))
        return env.musicDir;
    const fs::path config =
        Absolute(env.configHome) ? fs::path(env.configHome) : fs::path(env.home) / ".config";
    // A "user-dirs.dirs" that cannot be read goes straight to ~/Music.
    if (const auto dirs = files::ReadWholeFile(config / "user-dirs.dirs"))
        if (auto music = MusicDirOfUserDirs(*dirs, env.home); usable(music.string()))
            return music;
    // The last choice is taken without the FitsSetting check.
    return fs::path(env.home) / "Music";
}

} // namespace kj::userfolder
