#include "player/PlayerFolder.h"

namespace kj::player {

std::filesystem::path PlayerFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path();
    return exe.parent_path();
}

} // namespace kj::player
