#include "player/PlayerFolder.h"

#include "platform/userfolder/UserFolder.h"

namespace kj::player {

std::filesystem::path PlayerFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    if (!userfolder::IsSystemInstall(exe.parent_path()))
        return exe.parent_path();
    const auto folder = userfolder::UserFolder(userfolder::XdgEnvironment::FromProcess()) /
                        userfolder::kPlayerFolderName;
    std::filesystem::create_directories(folder, ec); // started alone, before any jukebox made it
    return folder;
}

} // namespace kj::player
