// Which tag the cards, the now-playing lines and the cover lookup read for a song: its ID3v1
// tag as the jukebox always read it, else its other tags (ID3v2, Vorbis comments, MP4, APE, ...).
#pragma once

#include "media/tags/TextCache.h"

#include <QString>
#include <string>

namespace kj::browser {

struct SongText {
    QString title;
    QString artist;
    QString album; // spaces trimmed at both ends: the name of the album's covers
    bool operator==(const SongText&) const = default;
};

// The card's choice between a song's ID3v1 text `v1` (as CardTags::read turns it into characters)
// and its other tags' text `other`, as CardTags::read describes it. The library's index reads
// both at once and chooses through this, so that it names a song as its card does.
SongText PickText(SongText v1, const tags::SongText& other, bool preferFullTags);

class CardTags {
public:
    // `preferFullTags` is the setting "PreferFullTags": the other tags win over an ID3v1 tag
    // (whose fields stop at 30 characters) where a file has both.
    explicit CardTags(bool preferFullTags = false,
                      std::size_t cachedSongs = tags::TextCache::kDefaultCapacity)
        : preferFullTags_(preferFullTags), cache_(cachedSongs) {}

    // The song's text: an ID3v1 tag that names a title or an artist gives all three fields,
    // exactly as read, its album from the other tags when it names none; otherwise the other tags,
    // when they name a title or an artist (the album falls back to ID3v1's); otherwise whatever
    // album either gives. With PreferFullTags the other tags are asked first.
    SongText read(const std::string& path);

    bool preferFullTags() const { return preferFullTags_; }

private:
    bool preferFullTags_;
    tags::TextCache cache_;
};

} // namespace kj::browser
