/*
 * Builds one index row from a song file by reading its ID3v1 tag first, then its other tags, and
 * letting the card's own choice pick title, artist and album between them. Fields the other tags
 * leave empty or zero fall back to ID3v1, and a song with neither title nor artist takes both from
 * its file name.
 */
#include "jukebox/index/SongRow.h"

#include "jukebox/browser/cards/CardTags.h"
#include "jukebox/browser/cards/SongCard.h"
#include "jukebox/index/TextRules.h"
#include "media/id3/Windows1252.h"
#include "media/id3/clsID3.h"
#include "media/tags/SongTags.h"

#include <taglib/id3v1genres.h>

namespace kj::index {

SongRow ReadSongRow(const std::string& path, std::int64_t size, std::int64_t mtime,
                    bool preferFullTags) {
    browser::SongText v1;
    int v1Year = 0;
    QString v1Genre;
    {
        id3::clsID3 tag;
        tag.Filename(path);
        if (tag.isActive) {
            v1 = {id3::fromWindows1252(tag.Title()), id3::fromWindows1252(tag.Artist()),
                  id3::fromWindows1252(tag.Album()).trimmed()};
            // atoi gives 0 for a year that is blank or starts with no digit ("1999" gives 1999,
            // "n/a" gives 0), and 0 later counts as no year.
            v1Year = std::atoi(tag.Year().c_str());
            if (const TagLib::String name = TagLib::ID3v1::genre(tag.Genre()); !name.isEmpty())
                v1Genre = QString::fromUtf8(name.toCString(true));
        }
    }
    const tags::SongDetails d = tags::ReadDetails(path);
    browser::SongText text = browser::PickText(v1, d.text, preferFullTags);
    if (text.title.isEmpty() && text.artist.isEmpty()) { // named by its file, as on its card
        const browser::TitleArtist named = browser::TitleArtistFromName(path);
        text.title = named.title.trimmed();
        text.artist = named.artist.trimmed();
    }

    SongRow row;
    row.path = path;
    row.size = size;
    row.mtime = mtime;
    row.title = text.title.toStdString();
    row.artist = text.artist.toStdString();
    row.album = text.album.toStdString();
    row.albumArtist = d.albumArtist.trimmed().toStdString();
    row.genre = (d.genre.isEmpty() ? v1Genre : d.genre).toStdString();
    row.track = d.track;
    row.disc = d.disc;
    row.year = d.year ? d.year : v1Year;
    row.seconds = d.seconds;
    // SortName trims its input itself, so an album artist of only spaces counts as none here and
    // the artist is used instead.
    row.sortArtist = SortName(d.albumArtist.trimmed().isEmpty() ? text.artist : d.albumArtist);
    return row;
}

} // namespace kj::index
