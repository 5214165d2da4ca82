/*
 * Picks a song's title, artist and album from its ID3v1 tag, decoded from Windows-1252, or from
 * its other tags held in the TextCache. read reads ID3v1 first and asks the cache only when that
 * tag names no song or album, or when the full tags are preferred. PickText makes the choice from
 * both and is also what the index calls.
 */
#include "jukebox/browser/cards/CardTags.h"

#include "media/id3/Windows1252.h"
#include "media/id3/clsID3.h"

#include <utility>

namespace kj::browser {
namespace {

// Only U+0020 is trimmed, not tabs or other whitespace; an all-space string meets at first == end
// and gives an empty result.
QString TrimSpaces(const QString& text) {
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == u' ')
        ++first;
    while (end > first && text[end - 1] == u' ')
        --end;
    return text.mid(first, end - first);
}

bool NamesSong(const SongText& t) {
    return !t.title.isEmpty() || !t.artist.isEmpty();
}

} // namespace

SongText PickText(SongText v1, const tags::SongText& other, bool preferFullTags) {
    if (NamesSong(v1) && !preferFullTags) {
        if (v1.album.isEmpty()) // the covers are found by album: take the other tags' one
            v1.album = TrimSpaces(other.album);
        return v1;
    }
    // Only the album of the other tags is trimmed; their title and artist pass as they are.
    SongText full{other.title, other.artist, TrimSpaces(other.album)};
    if (NamesSong(full)) {
        if (full.album.isEmpty())
            full.album = v1.album;
        return full;
    }
    if (NamesSong(v1))
        return v1;
    // Neither tag names a song, so title and artist stay empty and only an album survives, the
    // other tags' first.
    return {{}, {}, full.album.isEmpty() ? v1.album : full.album};
}

SongText CardTags::read(const std::string& path) {
    SongText v1;
    {
        id3::clsID3 tag;
        tag.Filename(path);
        if (tag.isActive)
            v1 = {id3::fromWindows1252(tag.Title()), id3::fromWindows1252(tag.Artist()),
                  TrimSpaces(id3::fromWindows1252(tag.Album()))};
    }
    // An ID3v1 tag naming the song and its album needs no other tag read.
    if (NamesSong(v1) && !preferFullTags_ && !v1.album.isEmpty())
        return v1;
    return PickText(std::move(v1), cache_.read(path), preferFullTags_);
}

} // namespace kj::browser
