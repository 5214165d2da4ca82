// The settings reader and writer. The input is "section\nkey\nvalue\n" and then the bytes of the
// file: every key the file holds is read, the one key is written, and then the file must still
// hold every other line, every other key must read as before and the key must read as written.
#include "fuzz/FuzzSupport.h"
#include "platform/profile/Profile.h"

#include <algorithm>
#include <vector>

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a), b = Trim(b);
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The lines of a text, each without its line ending. Trailing CRs all go: an unended last line
// "x\r" may gain a line ending when a line is added after it, and stays the same line.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::string_view line = kj::fuzz::TakeField(text);
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

struct Query {
    std::string section, key;
};

// The section and key of every line that looks like "key=value", each under the last line that
// looks like a section header.
std::vector<Query> KeysOf(std::string_view text) {
    std::vector<Query> queries;
    std::string section;
    for (const std::string_view line : Lines(text)) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.starts_with('['))
            section = Trim(trimmed.substr(1, trimmed.find(']') - 1));
        else if (const auto eq = line.find('='); eq != std::string_view::npos)
            queries.push_back({section, std::string(Trim(line.substr(0, eq)))});
        if (queries.size() == 64)
            break;
    }
    return queries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    using kj::profile::ReadString;
    using kj::profile::WriteString;
    std::string_view rest = kj::fuzz::AsText(data, size);
    const std::string_view section = kj::fuzz::TakeField(rest);
    const std::string_view key = kj::fuzz::TakeField(rest);
    const std::string_view value = kj::fuzz::TakeField(rest);
    const std::string before(rest);
    const auto file = scratch.path("jukebox.ini");
    kj::fuzz::WriteBytes(file, before);

    constexpr std::size_t capacity = 256;
    const auto queries = KeysOf(before);
    std::vector<std::string> read;
    for (const Query& q : queries) {
        read.push_back(ReadString(file, q.section, q.key, "\x01", capacity));
        FUZZ_CHECK(read.back().size() < capacity && read.back().find('\0') == std::string::npos);
    }

    const bool written = WriteString(file, section, key, value);
    const std::string after = kj::fuzz::ReadBytes(file);
    if (!written) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    // The key reads as written (blanks around the value are not part of it).
    std::string expected(Trim(value));
    expected.resize(std::min(expected.size(), std::size_t(4095)));
    FUZZ_CHECK(ReadString(file, section, key, "\x01", 4096) == expected);

    // Every other key reads as before.
    for (std::size_t i = 0; i < queries.size(); ++i) {
        if (SameName(queries[i].section, section) && SameName(queries[i].key, key))
            continue;
        FUZZ_CHECK(ReadString(file, queries[i].section, queries[i].key, "\x01", capacity) ==
                   read[i]);
    }

    // The files differ in one place only: at most one old line gone, at most two new ones.
    const auto oldLines = Lines(before);
    const auto newLines = Lines(after);
    const std::size_t shorter = std::min(oldLines.size(), newLines.size());
    std::size_t same = 0;
    while (same < shorter && oldLines[same] == newLines[same])
        ++same;
    std::size_t sameEnd = 0;
    while (same + sameEnd < shorter &&
           oldLines[oldLines.size() - 1 - sameEnd] == newLines[newLines.size() - 1 - sameEnd])
        ++sameEnd;
    FUZZ_CHECK(oldLines.size() - same - sameEnd <= 1);
    FUZZ_CHECK(newLines.size() - same - sameEnd <= 2);
    return 0;
}
