// What one song card shows: the entry's number, and the title and artist from the song's tags
// (see CardTags) or, failing that, from its file name.
#pragma once

#include "jukebox/browser/cards/CardTags.h"
#include "jukebox/browser/cards/CardText.h"
#include "jukebox/library/Position.h"

#include <QString>
#include <string>
#include <string_view>

namespace kj::browser {

struct TitleArtist {
    QString title;
    QString artist;
    bool operator==(const TitleArtist&) const = default;
};

// "* n *" for the entry at 0-based position `entry` (n = entry + 1).
QString NumberText(library::Position entry);

// Title and artist from a song's path: the name after the last "/", split at every "-"; the
// title is the last part without its extension (from its last "."), the artist the part before
// it. Nothing is trimmed.
TitleArtist TitleArtistFromName(std::string_view path);

// The card for the file `path` at playlist position `entry`: an empty path gives a blank card;
// a path where no regular file exists gives the number only; else the tags' title and artist,
// or the name's when the tags give neither (no tags, unreadable file).
CardText ReadCard(const std::string& path, library::Position entry, CardTags& tags);
// The same with ID3v1 first and no cache.
CardText ReadCard(const std::string& path, library::Position entry);

} // namespace kj::browser
