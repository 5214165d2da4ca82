// A song's tags other than ID3v1: ID3v2 (2.2 to 2.4), Vorbis comments (Ogg Vorbis, Opus, FLAC),
// MP4, APE and ASF tags, read for display only. Text reads never touch the audio or decode
// pictures; pictures are read only when asked for, as the bytes the file holds.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kj::tags {

// TagLib may read at most this much of a song in all (it reads a tag block whole: a 100 MB
// picture frame would otherwise be copied into memory); a song whose tags need more counts as
// having no such tags.
constexpr std::uint64_t kMaxTagBytes = 32u << 20;
// Each text field is cut to this many characters, so a cache of texts stays small.
constexpr int kMaxTextLength = 1024;

struct SongText {
    QString title;
    QString artist;
    QString album;
    bool operator==(const SongText&) const = default;
};

// The title, artist and album of the song at `path`; empty fields where it has none, where its
// tags are too large, or where it cannot be read or is not a format TagLib knows.
SongText ReadText(const std::string& path);

// What the library's index keeps of a song beyond its text, read in the same one pass.
struct SongDetails {
    SongText text;       // as ReadText gives it
    QString albumArtist; // a compilation's "Various Artists"
    QString genre;
    int track = 0, disc = 0, year = 0; // 0 where the tags name none
    double seconds = 0;                // the audio's length as its headers tell, 0 when unknown
};

// ReadText and the details of the song at `path`, through the same guard and limits; the length
// is taken from the audio's headers, never by decoding it.
SongDetails ReadDetails(const std::string& path);

enum class PictureRole { Front, Back, Other };

struct Picture {
    PictureRole role;
    QByteArray data; // the encoded picture (JPEG, PNG, ...) as embedded
};

// The pictures embedded in the song at `path`, in the order its tags hold them; none when it
// cannot be read or its tags are too large.
std::vector<Picture> ReadPictures(const std::string& path);

} // namespace kj::tags
