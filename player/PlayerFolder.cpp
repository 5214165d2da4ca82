#include "player/PlayerFolder.h"

#include "platform/userfolder/UserFolder.h"

namespace kj::player {

std::filesystem::path PlayerFolder(std::string* error, std::string_view name) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    if (!userfolder::IsSystemInstall(exe.parent_path()))
        return exe.parent_path();
    const auto env = userfolder::XdgEnvironment::FromProcess();
    if (const std::string problem = userfolder::HomeProblem(env); !problem.empty()) {
        if (error)
            *error = problem;
        return {};
    }
    // Started alone, before any jukebox made it: made as the jukebox makes it, and checked alike.
    const auto user = userfolder::UserFolder(env);
    const auto folder = user / name;
    if (!userfolder::MakeOwnFolder(user, error) || !userfolder::MakeOwnFolder(folder, error))
        return {};
    return folder;
}

} // namespace kj::player
