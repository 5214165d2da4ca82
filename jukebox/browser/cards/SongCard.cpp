/*
 * Builds a song card's number, title and artist: from the tags through CardTags when the file
 * exists, else from the parts of its file name.
 */
#include "jukebox/browser/cards/SongCard.h"

#include "media/covers/FileNames.h"

#include <QStringList>
#include <filesystem>

namespace kj::browser {
namespace {

bool RegularFileExists(const std::string& path) {
    std::error_code ec;
    // A path holding a NUL byte is taken as no file before the file system is asked.
    return path.find('\0') == std::string::npos && std::filesystem::is_regular_file(path, ec);
}

} // namespace

QString NumberText(library::Position entry) {
    return QStringLiteral("* %1 *").arg(entry + 1);
}

TitleArtist TitleArtistFromName(std::string_view path) {
    const auto slash = path.rfind('/');
    const QString name =
        media::FileNameText(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // Example: "Artist - Song.mp3" splits into "Artist " and " Song.mp3", giving the title " Song"
    // and the artist "Artist ", spaces kept.
    const QStringList parts = name.split(u'-');
    const QString& last = parts.back();
    const qsizetype dot = last.lastIndexOf(u'.');
    return {dot < 0 ? last : last.left(dot),
            parts.size() == 1 ? QString() : parts[parts.size() - 2]};
}

CardText ReadCard(const std::string& path, library::Position entry) {
    // Each call builds its own CardTags with ID3v1 first and a zero-capacity cache.
    CardTags tags(false, 0);
    return ReadCard(path, entry, tags);
}

CardText ReadCard(const std::string& path, library::Position entry, CardTags& tags) {
    if (path.empty())
        return {};
    CardText card{NumberText(entry), {}, {}};
    if (!RegularFileExists(path))
        return card; // a song that has gone shows its number only
    SongText text = tags.read(path);
    card.title = std::move(text.title);
    card.artist = std::move(text.artist);
    if (card.title.isEmpty() && card.artist.isEmpty()) {
        TitleArtist named = TitleArtistFromName(path);
        card.title = std::move(named.title);
        card.artist = std::move(named.artist);
    }
    return card;
}

} // namespace kj::browser
