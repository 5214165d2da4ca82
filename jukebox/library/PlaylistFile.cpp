#include "jukebox/library/PlaylistFile.h"

#include "jukebox/library/TrimSpaces.h"

#include <fstream>
#include <string_view>

namespace kj::library {
namespace {

void AddLine(std::string_view line, std::vector<std::string>& playlist) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    const std::string_view entry = TrimSpaces(line);
    if (!entry.empty() && !entry.starts_with("#EXT"))
        playlist.emplace_back(entry);
}

} // namespace

void GetM3UFile(const std::filesystem::path& file, std::vector<std::string>& playlist) {
    // Read in large blocks, the lines cut out of each block in place. Not the whole file at
    // once: for a million songs it would stand in memory beside the list made from it.
    constexpr std::size_t kBlock = 1 << 20;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    std::string block(kBlock, '\0');
    std::string partial; // a line that runs on into the next block
    for (;;) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        std::string_view rest(block.data(), static_cast<std::size_t>(in.gcount()));
        if (rest.empty())
            break;
        for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
            if (partial.empty()) {
                AddLine(rest.substr(0, end), playlist);
            } else {
                partial.append(rest.substr(0, end));
                AddLine(partial, playlist);
                partial.clear();
            }
            rest.remove_prefix(end + 1);
        }
        partial.append(rest);
    }
    if (!partial.empty())
        AddLine(partial, playlist);
}

} // namespace kj::library
