#pragma once

#include <string_view>

namespace kj::library {

// The text without the spaces around it (only spaces: the playlist and pool files keep tabs).
inline std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace kj::library
