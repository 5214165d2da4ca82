// The library's tag index as every front end asks it: the search line, browse, the phone page and
// remote control all use these queries and nothing else of the index. A song is named by its id,
// never by a path it came with from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kj::index {

// A song's row in the index; stable while its file stays.
using SongId = std::int64_t;

// The letters and digits a search can be typed with.
inline constexpr std::string_view kLettersAndDigits = "abcdefghijklmnopqrstuvwxyz0123456789";

struct Song {
    SongId id = 0;
    std::string path; // as the playlist holds it
    std::string title, artist, albumArtist, album, genre;
    int track = 0, disc = 0, year = 0;
    double seconds = 0;
};

struct Artist {
    std::string name;     // the album artist where the songs have one, else the artist
    std::string sortName; // case- and accent-free, a leading "The " dropped
    int songs = 0;
};

struct Album {
    std::string name;
    int songs = 0;
    int year = 0;
};

class Catalog {
public:
    virtual ~Catalog() = default;
    // Songs where every word of `typed` is the start of a word of the title, artist or album,
    // case- and accent-free: title matches first, then artist, then album; within each by the
    // artist's sort name, album, disc, track. At most `limit`; none for blank `typed`.
    virtual std::vector<Song> Search(std::string_view typed, std::size_t limit) const = 0;
    // Every artist by sort name; a compilation's songs count once, under its album artist.
    virtual std::vector<Artist> Artists() const = 0;
    // The albums of `artist` (a name Artists() gave), by year then name.
    virtual std::vector<Album> Albums(const std::string& artist) const = 0;
    // The songs of one album of `artist`, by disc and track.
    virtual std::vector<Song> Songs(const std::string& artist, const std::string& album) const = 0;
    virtual std::optional<Song> Find(SongId id) const = 0;
    // The letters and digits (of kLettersAndDigits, in any order) that, typed next after `typed`,
    // still leave a song found: those that continue its last word, or after a space those that
    // start a new word. Every one where the catalog cannot tell.
    virtual std::string NextLetters(std::string_view typed) const;
};

inline std::string Catalog::NextLetters(std::string_view) const {
    return std::string(kLettersAndDigits);
}

} // namespace kj::index
