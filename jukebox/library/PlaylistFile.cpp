#include "jukebox/library/PlaylistFile.h"

#include "jukebox/library/TrimSpaces.h"
#include "platform/files/WholeFile.h"

#include <string_view>

namespace kj::library {

void GetM3UFile(const std::filesystem::path& file, std::vector<std::string>& playlist) {
    // One read of the whole file, then the lines are cut out of it in place.
    const std::optional<std::string> text = kj::files::ReadWholeFile(file);
    if (!text)
        return;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view entry = TrimSpaces(line);
        if (!entry.empty() && !entry.starts_with("#EXT"))
            playlist.emplace_back(entry);
    }
}

} // namespace kj::library
