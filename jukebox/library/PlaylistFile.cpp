#include "jukebox/library/PlaylistFile.h"

#include "jukebox/library/TrimSpaces.h"

#include <fstream>
#include <string_view>

namespace kj::library {

void GetM3UFile(const std::filesystem::path& file, std::vector<std::string>& playlist) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view entry = TrimSpaces(line);
        if (!entry.empty() && !entry.starts_with("#EXT"))
            playlist.emplace_back(entry);
    }
}

} // namespace kj::library
