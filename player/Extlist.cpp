#include "Extlist.h"

#include "platform/files/WholeFile.h"

#include <algorithm>
#include <cctype>

namespace kj::player {

namespace {

std::string_view Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string JoinExtensions(const std::vector<std::string>& extensions) {
    std::string out;
    for (const auto& e : extensions) {
        if (!out.empty())
            out += ':';
        out += e;
    }
    return out;
}

std::optional<std::string> WithExtlist(std::string_view ini, std::string_view value) {
    const std::string eol = ini.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    bool inSection = false;
    std::size_t insertAt = std::string_view::npos; // after the section's last non-empty line
    std::size_t pos = 0;
    while (pos < ini.size()) {
        const auto nl = ini.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? ini.size() : nl + 1;
        const std::string_view line =
            Trim(ini.substr(pos, (nl == std::string_view::npos ? ini.size() : nl) - pos));
        if (line.starts_with('[')) {
            const auto close = line.find(']');
            inSection = close != std::string_view::npos &&
                        SameName(Trim(line.substr(1, close - 1)), "Winamp");
            if (inSection)
                insertAt = end;
        } else if (inSection && !line.empty()) {
            const auto eq = line.find('=');
            if (eq != std::string_view::npos && SameName(Trim(line.substr(0, eq)), "extlist"))
                return std::nullopt;
            insertAt = end;
        }
        pos = end;
    }
    std::string out(ini);
    const std::string key = "extlist=" + std::string(value) + eol;
    if (insertAt == std::string_view::npos) {
        if (!out.empty() && out.back() != '\n')
            out += eol;
        out += "[Winamp]" + eol + key;
    } else {
        std::string prefix = out.substr(0, insertAt);
        if (!prefix.empty() && prefix.back() != '\n')
            prefix += eol;
        out = prefix + key + out.substr(insertAt);
    }
    return out;
}

bool EnsureExtlist(const std::filesystem::path& iniFile, std::string_view value,
                   std::string* error) {
    const auto read = kj::files::ReadWholeFile(iniFile);
    if (!read && std::filesystem::exists(iniFile)) {
        if (error) // unreadable: leave the user's file alone
            *error = "cannot read " + iniFile.string();
        return false;
    }
    const auto updated = WithExtlist(read.value_or(std::string()), value);
    return !updated || kj::files::WriteFileAtomically(iniFile, *updated, error);
}

} // namespace kj::player
