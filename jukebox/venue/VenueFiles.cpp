#include "jukebox/venue/VenueFiles.h"

#include "platform/files/WholeFile.h"

#include <charconv>
#include <string_view>
#include <unordered_map>

namespace kj::venue {
namespace {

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

} // namespace

std::string FormatQueue(const std::vector<Request>& requests) {
    std::string text;
    for (const Request& r : requests)
        text += r.path + '\n';
    return text;
}

std::vector<Request> LoadQueue(const std::filesystem::path& file,
                               const std::vector<std::string>& playlist, std::size_t maxLength) {
    const std::string text = kj::files::ReadWholeFile(file).value_or(std::string());
    const std::vector<std::string_view> lines = QueueLines(text);
    // One pass over the playlist, however long: the entries of each path the file names.
    std::unordered_map<std::string_view, std::vector<Position>> entries;
    for (const std::string_view line : lines)
        entries.try_emplace(line);
    for (std::size_t i = 0; i < playlist.size(); ++i)
        if (const auto it = entries.find(playlist[i]); it != entries.end())
            it->second.push_back(Position(i));

    std::unordered_map<std::string_view, std::size_t> taken;
    std::vector<Request> requests;
    for (const std::string_view line : lines) {
        if (requests.size() >= maxLength)
            break;
        const std::vector<Position>& held = entries[line];
        std::size_t& next = taken[line];
        if (next < held.size())
            requests.push_back({held[next++], std::string(line)});
    }
    return requests;
}

bool SaveQueue(const std::filesystem::path& file, const std::vector<Request>& requests) {
    return kj::files::WriteFileAtomically(file, FormatQueue(requests));
}

std::int64_t LoadCredits(const std::filesystem::path& file) {
    const std::string text = kj::files::ReadWholeFile(file).value_or(std::string());
    std::string_view digits = text;
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r'))
        digits.remove_suffix(1);
    std::int64_t credits = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), credits);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        credits < 0)
        return 0;
    return credits;
}

bool SaveCredits(const std::filesystem::path& file, std::int64_t credits) {
    return kj::files::WriteFileAtomically(file, std::to_string(credits) + '\n');
}

} // namespace kj::venue
