#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kj::id3 {

// The ID3v1 tag of one MP3 file: the 128-byte block at the very end of the file.
//
// Assigning Filename reads the tag; the fields can then be read, changed in memory and
// written back over the tag already in the file with SaveTag. Field values are the tag's raw
// bytes (Windows-1252 text, see Windows1252.h), so a tag written back is byte for byte the
// one read, apart from what was set.
//
// Every getter answers only while a regular file exists at Filename: once the file is gone
// the text fields read as empty and Genre as 0. The setters are ignored while it is missing.
class clsID3 {
public:
    // True after a tag was read from the file named by Filename.
    bool isActive = false;

    // The genre byte, 0..255. A value outside that range is stored as 255.
    std::int16_t Genre() const;
    void Genre(std::int16_t value);

    // Text fields: the field's bytes with spaces stripped at both ends and every NUL removed.
    // Setting one cuts the value to the field's width (30, Year 4) or pads it with NULs, and
    // the getter then returns it padded.
    std::string Comment() const;
    void Comment(std::string_view value);

    std::string Album() const;
    void Album(std::string_view value);

    std::string Title() const;
    void Title(std::string_view value);

    std::string Artist() const;
    void Artist(std::string_view value);

    // Setting reads the tag of the file at the path: an existing regular file whose name
    // ends in ".mp3" (any case), at least 128 bytes long, whose last 128 bytes begin with
    // "TAG". Otherwise, and when the file cannot be read, the object becomes inactive and
    // Filename empty, the fields keeping what they held.
    const std::string& Filename() const { return m_filename; }
    void Filename(std::string_view path);

    std::string Year() const;
    void Year(std::string_view value);

    // Writes the tag back over the one in the file, in place. Returns "" when written (the
    // object stays active), "" when the file no longer holds a tag to overwrite, "File not
    // found", "Wrong file extension. Must be .mp3", or a message naming why writing failed;
    // every result but a write leaves the object inactive with an empty Filename.
    std::string SaveTag();

private:
    enum Field { TitleField, ArtistField, AlbumField, YearField, CommentField, FieldCount };

    bool fileExists() const;
    std::string text(Field field) const;
    void setText(Field field, std::string_view value);
    void deactivate();

    std::string m_filename;
    std::array<std::string, FieldCount> m_text;
    std::int16_t m_genre = 0;
    std::array<char, 128> TagBuffer{}; // the raw block as last read; setters patch it
};

} // namespace kj::id3
