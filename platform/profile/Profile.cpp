#include "platform/profile/Profile.h"

#include "platform/files/WholeFile.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kj::profile {
namespace {

// One line of the file: [begin, end) is its text without the line ending, `next` where the
// following line starts.
struct Line {
    std::size_t begin, end, next;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    // A UTF-8 byte-order mark, as some editors write, is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        pos = 3;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            const std::size_t end = text.ends_with('\r') ? text.size() - 1 : text.size();
            lines.push_back({pos, end, text.size()});
            break;
        }
        const std::size_t end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({pos, end, nl + 1});
        pos = nl + 1;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of a section line "[name]", or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (!line.starts_with('['))
        return std::nullopt;
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(']')));
}

struct KeyLine {
    std::string_view key, value;
};

std::optional<KeyLine> KeyAndValue(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Where a section sits in the file: the index of its header line and one past its last line.
struct SectionSpan {
    std::size_t header, end;
};

std::optional<SectionSpan> FindSection(std::string_view text, const std::vector<Line>& lines,
                                       std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (!name || !SameName(*name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() &&
               !SectionName(text.substr(lines[end].begin, lines[end].end - lines[end].begin)))
            ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::string_view LineText(std::string_view text, const Line& line) {
    return text.substr(line.begin, line.end - line.begin);
}

std::string AsCBuffer(std::string_view s, std::size_t capacity) {
    if (capacity == 0)
        return {};
    s = s.substr(0, s.find('\0'));
    return std::string(s.substr(0, capacity - 1));
}

// Ends the last line of `text` before a line is added after it. A bare CR there already began
// the line ending (the file was cut before its LF): only the LF is added, so that CR does not
// become part of the line's value.
void EndLastLine(std::string& text, std::string_view eol) {
    if (text.ends_with('\r'))
        text.push_back('\n');
    else if (!text.ends_with('\n'))
        text.append(eol);
}

bool BreaksLines(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

std::string ReadString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view fallback, std::size_t capacity) {
    // The names are taken as WriteString takes them, so what it wrote reads back.
    section = Trim(section);
    key = Trim(key);
    const auto content = kj::files::ReadWholeFile(file);
    if (!content)
        return AsCBuffer(fallback, capacity);
    const std::string_view text = *content;
    const auto lines = SplitLines(text);
    if (const auto span = FindSection(text, lines, section)) {
        for (std::size_t i = span->header + 1; i < span->end; ++i) {
            const auto kv = KeyAndValue(LineText(text, lines[i]));
            if (kv && SameName(kv->key, key))
                return AsCBuffer(kv->value, capacity);
        }
    }
    return AsCBuffer(fallback, capacity);
}

namespace {

bool ValidEntry(std::string_view section, std::string_view key, std::string_view value) {
    return !section.empty() && !key.empty() && !BreaksLines(section) && !BreaksLines(key) &&
           !BreaksLines(value) && section.find(']') == std::string_view::npos &&
           key.find('=') == std::string_view::npos && !key.starts_with('[');
}

// `content` with `key` of `section` set to `value`: only the key's line changes, or one line is
// added.
std::string WithKey(const std::string& content, std::string_view section, std::string_view key,
                    std::string_view value) {
    const std::string_view text = content;
    const auto lines = SplitLines(text);
    const std::size_t firstNl = text.find('\n');
    const std::string eol =
        (firstNl != std::string_view::npos && firstNl > 0 && text[firstNl - 1] == '\r') ? "\r\n"
                                                                                        : "\n";
    const std::string keyLine = std::string(key) + "=" + std::string(value);

    std::string result;
    if (const auto span = FindSection(text, lines, section)) {
        std::size_t last = span->header; // the last non-blank line of the section
        for (std::size_t i = span->header + 1; i < span->end; ++i) {
            const std::string_view line = LineText(text, lines[i]);
            const auto kv = KeyAndValue(line);
            if (kv && SameName(kv->key, key)) {
                result.append(text.substr(0, lines[i].begin)).append(keyLine);
                result.append(text.substr(lines[i].end));
                return result;
            }
            if (!Trim(line).empty())
                last = i;
        }
        const Line& after = lines[last];
        result.append(text.substr(0, after.next));
        EndLastLine(result, eol);
        result.append(keyLine).append(eol).append(text.substr(after.next));
    } else {
        result = content;
        if (!result.empty())
            EndLastLine(result, eol);
        result.append("[").append(section).append("]").append(eol).append(keyLine).append(eol);
    }
    return result;
}

} // namespace

bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value) {
    const Entry entry{key, value};
    return WriteStrings(file, section, {&entry, 1});
}

bool WriteStrings(const std::filesystem::path& file, std::string_view section,
                  std::span<const Entry> entries) {
    section = Trim(section);
    for (const Entry& e : entries)
        if (!ValidEntry(section, Trim(e.key), e.value))
            return false;

    // Write through a symbolic link to the file it names, as an in-place edit would.
    std::error_code ec;
    std::filesystem::path target = file;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        target = std::filesystem::canonical(file, ec);
        if (ec)
            return false;
    }

    std::string content;
    if (std::filesystem::exists(std::filesystem::status(target, ec))) {
        auto old = kj::files::ReadWholeFile(target);
        if (!old)
            return false;
        content = std::move(*old);
    }
    for (const Entry& e : entries)
        content = WithKey(content, section, Trim(e.key), e.value);
    return kj::files::WriteFileAtomically(target, content);
}

} // namespace kj::profile
