#pragma once
// The one rule between the jukebox's song paths and MPD's song URIs: MPD's music folder is seen by
// the jukebox as the folder `root` ("/srv/music"), so "/srv/music/a/b.mp3" is the URI "a/b.mp3".
// Without a root the paths go to MPD as they are (absolute paths, which MPD plays for a client on
// its local socket).
#include <optional>
#include <string>
#include <string_view>

namespace kj::mpd {

class PathMap {
public:
    explicit PathMap(std::string root = {});

    // The URI of a jukebox path; none for a path outside the root, or one that climbs out of it.
    std::optional<std::string> toUri(std::string_view path) const;
    // The jukebox path of a URI; a URI with a scheme ("http://...") or an absolute path stays
    // as it is.
    std::string toPath(std::string_view uri) const;

private:
    std::string root_; // without its trailing "/"
};

} // namespace kj::mpd
