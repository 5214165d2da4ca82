#include "jukebox/library/PoolFile.h"

#include "jukebox/library/TrimSpaces.h"
#include "platform/files/WholeFile.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kj::library {
namespace {

// The pool entry a file line holds, in the pool's own form.
std::optional<std::string> EntryOf(std::string_view line) {
    std::string cleaned(TrimSpaces(line));
    std::erase_if(cleaned, [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == '"'; });
    const std::string_view digits = TrimSpaces(cleaned);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt; // too long for any playlist
    return std::to_string(value);
}

} // namespace

bool IsSuperRandom(std::string_view superRandomSetting) {
    return superRandomSetting == "1";
}

RandomPool LoadRandomPool(const std::filesystem::path& file, std::string_view superRandomSetting) {
    RandomPool pool;
    if (!IsSuperRandom(superRandomSetting))
        return pool;
    // Only a regular file is read, without blocking, and not without end: the pool of a library of
    // millions of songs, and no more.
    constexpr std::size_t kMaxPoolFileBytes = std::size_t(256) << 20;
    const kj::files::SmallFile read = kj::files::ReadSmallFile(file, kMaxPoolFileBytes);
    std::string_view rest = read.bytes;
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        if (auto entry = EntryOf(rest.substr(0, end)))
            pool.push_back(std::move(*entry));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return pool;
}

std::string FormatRandomPool(const RandomPool& pool) {
    std::string text;
    for (const std::string& entry : pool) {
        text += '"';
        text += entry;
        text += "\"\r\n";
    }
    return text;
}

bool SaveRandomPool(const std::filesystem::path& file, const RandomPool& pool, bool srandom) {
    return kj::files::WriteFileAtomically(file, srandom ? FormatRandomPool(pool) : std::string());
}

} // namespace kj::library
