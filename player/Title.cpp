/*
 * Builds a song's display name from the trimmed tags, falling back to the file stem. Control bytes
 * are then stripped from the result, and the window title prefixes the 1-based entry number.
 */
#include "player/Title.h"

namespace kj::player {

namespace {

std::string_view Trim(std::string_view s) {
    // A text of only spaces, tabs and line breaks trims to empty, so such a tag counts as missing.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Splits on '/' only. A dot at position 0 is kept, so "/m/a.b.mp3" gives "a.b" and ".hidden" stays
// whole.
std::string_view FileStem(std::string_view path) {
    const auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

} // namespace

namespace {

// Control characters (a line break in a tag) would break a line of the playlist file.
std::string Printable(std::string text) {
    for (char& c : text) {
        // The unsigned cast lets bytes from 0x80 up through, so UTF-8 text passes unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return text;
}

std::string Compose(std::string_view artist, std::string_view title, std::string_view path) {
    artist = Trim(artist);
    title = Trim(title);
    if (!artist.empty() && !title.empty())
        return std::string(artist) + " - " + std::string(title);
    if (!title.empty())
        return std::string(title);
    if (!artist.empty())
        return std::string(artist) + " - " + std::string(FileStem(path));
    return std::string(FileStem(path));
}

} // namespace

std::string DisplayName(std::string_view artist, std::string_view title, std::string_view path) {
    return Printable(Compose(artist, title, path));
}

std::string WindowTitle(std::size_t index, std::string_view display) {
    return std::to_string(index + 1) + ". " + std::string(display);
}

} // namespace kj::player
