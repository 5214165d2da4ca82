/*
 * Reads and writes extended M3U playlists. Each "#EXTINF:seconds,display" line describes the next
 * path line. FormatM3u and WriteM3u share AppendEntry; WriteM3u streams the text in 1 MiB pieces
 * through an atomic file write. ParseM3u trims lines, skips other comments and makes relative
 * paths absolute against the playlist's folder.
 */
#include "player/M3u.h"

#include "platform/files/WholeFile.h"
#include "player/Title.h"

#include <charconv>

namespace kj::player {

namespace {

// A line of only spaces, tabs or CR trims to empty, and the parser skips it.
std::string_view Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

namespace {

constexpr std::string_view kHeader = "#EXTM3U\n";

void AppendEntry(std::string& out, const Entry& e) {
    char seconds[16];
    const auto end =
        std::to_chars(seconds, seconds + sizeof seconds, e.seconds < 0 ? -1 : e.seconds).ptr;
    out += "#EXTINF:";
    out.append(seconds, end);
    out += ',';
    if (e.display.empty())
        out += DisplayName({}, {}, e.path);
    else
        out += e.display;
    out += '\n';
    out += e.path;
    out += '\n';
}

} // namespace

bool FitsM3u(std::string_view path) {
    // ParseM3u would trim edge spaces and tabs and skip lines starting with '#', so such paths
    // could not be read back.
    return !path.empty() && path.find_first_of("\r\n") == std::string_view::npos &&
           path.front() != '#' && path.front() != ' ' && path.front() != '\t' &&
           path.back() != ' ' && path.back() != '\t';
}

std::string FormatM3u(const std::vector<Entry>& entries) {
    std::string out(kHeader);
    for (const Entry& e : entries)
        AppendEntry(out, e);
    return out;
}

std::vector<Entry> ParseM3u(std::string_view text, const std::filesystem::path& base) {
    std::vector<Entry> entries;
    Entry info;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        const std::string_view line = Trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (line.empty())
            continue;
        if (line.starts_with("#EXTINF:")) {
            const std::string_view rest = line.substr(8);
            const auto comma = rest.find(',');
            int seconds = -1;
            const std::string_view number = Trim(rest.substr(0, comma));
            // A failed parse leaves seconds at -1: "#EXTINF:abc,Song" gives -1 and the display
            // "Song".
            std::from_chars(number.data(), number.data() + number.size(), seconds);
            info.seconds = seconds < 0 ? -1 : seconds;
            info.display = comma == std::string_view::npos ? std::string()
                                                           : std::string(rest.substr(comma + 1));
            continue;
        }
        if (line.front() == '#')
            continue;
        std::filesystem::path path(line);
        // A relative line such as "a/b.mp3" becomes base/"a/b.mp3".
        info.path = path.is_absolute() ? std::string(line) : (base / path).string();
        entries.push_back(std::move(info));
        // The reset keeps one EXTINF line from applying to later paths.
        info = Entry{};
    }
    return entries;
}

bool WriteM3u(const std::filesystem::path& file, const std::vector<Entry>& entries,
              std::string* error) {
    // Formatted into a buffer of a fixed size that is written whenever it is full: a million
    // entries never stand in memory twice, as the list and as its text.
    constexpr std::size_t kBuffer = 1 << 20;
    return kj::files::WriteFileAtomically(
        file,
        [&](const std::function<bool(std::string_view)>& write) {
            std::string buffer(kHeader);
            // The extra room lets one entry push the buffer past kBuffer without a reallocation.
            buffer.reserve(kBuffer + 4096);
            for (const Entry& e : entries) {
                AppendEntry(buffer, e);
                if (buffer.size() >= kBuffer) {
                    // A failed write ends the output early.
                    if (!write(buffer))
                        return;
                    buffer.clear();
                }
            }
            // The remainder, or just the header for an empty list, is written last.
            write(buffer);
        },
        error);
}

std::vector<Entry> ReadM3u(const std::filesystem::path& file) {
    // An unreadable file gives an empty list; relative entries resolve against the playlist's own
    // folder.
    const auto text = kj::files::ReadWholeFile(file);
    if (!text)
        return {};
    return ParseM3u(*text, file.parent_path());
}

} // namespace kj::player
