// What the index keeps of one song file, read from its tags as its card names it.
#pragma once

#include <cstdint>
#include <string>

namespace kj::index {

struct SongRow {
    std::string path;
    std::int64_t size = 0;
    std::int64_t mtime = 0; // nanoseconds since the epoch
    std::string title, artist, albumArtist, album, genre;
    int track = 0, disc = 0, year = 0;
    double seconds = 0;
    std::string sortArtist; // SortName of the album artist, else of the artist
};

// The row of the file at `path`, whose size and modification time the caller has taken. Title,
// artist and album are chosen between the ID3v1 tag and the other tags as a card chooses them
// (`preferFullTags` is the setting "PreferFullTags"); the other fields come from the other tags,
// the year and genre from ID3v1 where those name none. A file whose tags name neither title nor
// artist is named by its file name, as its card is ("Artist - Title.mp3").
SongRow ReadSongRow(const std::string& path, std::int64_t size, std::int64_t mtime,
                    bool preferFullTags);

} // namespace kj::index
