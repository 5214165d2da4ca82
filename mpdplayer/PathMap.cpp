/*
 * Maps between jukebox paths and MPD URIs around one root. The constructor keeps the root without
 * trailing slashes; "/" alone stays "/".
 */
#include "mpdplayer/PathMap.h"

namespace kj::mpd {

namespace {

// True when any slash-separated part is "..", "." or empty: "a/b.mp3" passes, while "a//b", "a/"
// and "./a" do not.
bool Climbs(std::string_view rest) {
    std::size_t at = 0;
    while (at <= rest.size()) {
        const auto slash = rest.find('/', at);
        const auto part = rest.substr(at, slash == std::string_view::npos ? rest.npos : slash - at);
        if (part == ".." || part == "." || part.empty())
            return true;
        if (slash == std::string_view::npos)
            break;
        at = slash + 1;
    }
    return false;
}

} // namespace

PathMap::PathMap(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
}

std::optional<std::string> PathMap::toUri(std::string_view path) const {
    if (root_.empty())
        return std::string(path);
    // Root "/" becomes empty here, so any path starting with '/' and longer than one character
    // qualifies.
    const std::string_view root = root_ == "/" ? std::string_view{} : std::string_view(root_);
    // With root "/srv/music" (10 characters), "/srv/music/a/b.mp3" passes because path[10] is '/',
    // leaving "a/b.mp3"; "/srv/musicx/a" and "/srv/music/" fail.
    if (path.size() <= root.size() + 1 || !path.starts_with(root) || path[root.size()] != '/')
        return std::nullopt;
    const std::string_view rest = path.substr(root.size() + 1);
    if (Climbs(rest))
        return std::nullopt;
    return std::string(rest);
}

std::string PathMap::toPath(std::string_view uri) const {
    if (root_.empty() || uri.starts_with('/') || uri.find("://") != std::string_view::npos)
        return std::string(uri);
    return (root_ == "/" ? std::string() : root_) + "/" + std::string(uri);
}

} // namespace kj::mpd
