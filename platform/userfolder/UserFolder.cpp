#include "platform/userfolder/UserFolder.h"

#include "platform/files/WholeFile.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kj::userfolder {
namespace {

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
    if (env.home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            env.home = pw->pw_dir;
    return env;
}

bool IsSystemInstall(const fs::path& programFolder) {
    std::error_code ec;
    return fs::is_regular_file(programFolder.parent_path() / kSystemMarker, ec);
}

fs::path DataHome(const XdgEnvironment& env) {
    return Absolute(env.dataHome) ? fs::path(env.dataHome) : fs::path(env.home) / ".local/share";
}

fs::path UserFolder(const XdgEnvironment& env) {
    return DataHome(env) / kFolderName;
}

fs::path MusicDirOfUserDirs(std::string_view text, const fs::path& home) {
    constexpr std::string_view key = "XDG_MUSIC_DIR=\"";
    for (std::size_t at = 0; at < text.size();) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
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
    if (Absolute(env.musicDir))
        return env.musicDir;
    const fs::path config =
        Absolute(env.configHome) ? fs::path(env.configHome) : fs::path(env.home) / ".config";
    if (const auto dirs = files::ReadWholeFile(config / "user-dirs.dirs"))
        if (auto music = MusicDirOfUserDirs(*dirs, env.home); !music.empty())
            return music;
    return fs::path(env.home) / "Music";
}

} // namespace kj::userfolder
