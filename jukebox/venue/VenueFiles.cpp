/*
 * Reads and writes the queue and credits files: reads go through ReadSmallFile under a byte bound,
 * with its status turned into a problem sentence, and writes go through WriteFileAtomically.
 * LoadQueue matches the file's lines to playlist entries by path, and LoadCredits accepts only a
 * bare non-negative decimal.
 */
#include "jukebox/venue/VenueFiles.h"

#include "platform/files/WholeFile.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

namespace kj::venue {
namespace {

// Splits on '\n', strips one trailing '\r' so files with CRLF line ends still match, and drops
// blank and '#' lines; the views point into `text`, which must outlive them.
std::vector<std::string_view> QueueLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Why a state file gave nothing: empty when it was read, or when there is none.
std::string ReadProblem(const std::filesystem::path& file, kj::files::SmallFile::Status status) {
    using Status = kj::files::SmallFile::Status;
    switch (status) {
    case Status::Read:
    case Status::Missing:
        return {};
    case Status::NotRegular:
        return file.string() + " is not a regular file";
    case Status::TooBig:
        return file.string() + " is too big";
    case Status::Unreadable:
        return file.string() + " could not be read";
    }
    return {};
}

} // namespace

std::string FormatQueue(const std::vector<Request>& requests) {
    std::string text;
    for (const Request& r : requests)
        text += r.path + '\n';
    return text;
}

LoadedQueue LoadQueue(const std::filesystem::path& file, const std::vector<std::string>& playlist) {
    const kj::files::SmallFile read = kj::files::ReadSmallFile(file, kMaxQueueFileBytes);
    if (std::string problem = ReadProblem(file, read.status); !problem.empty())
        return {{}, problem + "; the queue starts empty"};
    const std::string& text = read.bytes;
    const std::vector<std::string_view> lines = QueueLines(text);
    // One pass over the playlist, however long: the entries of each path the file names.
    std::unordered_map<std::string_view, std::vector<Position>> entries;
    // Seeding the keys from the lines first lets the playlist pass skip every path the file does
    // not name.
    for (const std::string_view line : lines)
        entries.try_emplace(line);
    for (std::size_t i = 0; i < playlist.size(); ++i)
        if (const auto it = entries.find(playlist[i]); it != entries.end())
            it->second.push_back(Position(i));

    std::unordered_map<std::string_view, std::size_t> taken;
    LoadedQueue loaded;
    for (const std::string_view line : lines) {
        const std::vector<Position>& held = entries[line];
        std::size_t& next = taken[line];
        // Example: the file names a.mp3 twice and the playlist holds it at entries 4 and 9, so the
        // first line takes 4 and the second 9; a third such line finds none and is dropped.
        if (next < held.size())
            loaded.requests.push_back({held[next++], std::string(line)});
    }
    // Counts every line that did not become a request, whether its path is gone from the playlist
    // or held fewer times than the file names it.
    if (const std::size_t dropped = lines.size() - loaded.requests.size(); dropped > 0)
        loaded.problem = std::to_string(dropped) + (dropped == 1 ? " request" : " requests") +
                         " of " + file.string() + " dropped: not in the playlist";
    return loaded;
}

bool SaveQueue(const std::filesystem::path& file, const std::vector<Request>& requests) {
    return kj::files::WriteFileAtomically(file, FormatQueue(requests));
}

LoadedCredits LoadCredits(const std::filesystem::path& file) {
    const kj::files::SmallFile read = kj::files::ReadSmallFile(file, kMaxCreditsFileBytes);
    // ReadProblem is silent on a missing file, so without this check the empty bytes below would
    // report a problem.
    if (read.status == kj::files::SmallFile::Status::Missing)
        return {};
    if (std::string problem = ReadProblem(file, read.status); !problem.empty())
        return {0, problem + "; the credits start at 0"};
    std::string_view digits = read.bytes;
    // Trailing line ends go, as SaveCredits writes one: "12\r\n" reads as 12, while " 12" fails in
    // from_chars and "12 x" stops short of the end.
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r'))
        digits.remove_suffix(1);
    std::int64_t credits = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), credits);
    // A value beyond int64 makes from_chars fail, and "-3" parses but is refused as negative.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        credits < 0)
        return {0, file.string() + " holds no count of credits; the credits start at 0"};
    return {credits, {}};
}

bool SaveCredits(const std::filesystem::path& file, std::int64_t credits) {
    return kj::files::WriteFileAtomically(file, std::to_string(credits) + '\n');
}

} // namespace kj::venue
