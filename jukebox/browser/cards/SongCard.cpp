#include "jukebox/browser/cards/SongCard.h"

#include "jukebox/browser/cards/FileNames.h"
#include "jukebox/id3/Windows1252.h"
#include "jukebox/id3/clsID3.h"

#include <QStringList>
#include <filesystem>

namespace kj::browser {
namespace {

constexpr int kExtensionLength = 4;

bool RegularFileExists(const std::string& path) {
    std::error_code ec;
    return path.find('\0') == std::string::npos && std::filesystem::is_regular_file(path, ec);
}

} // namespace

QString NumberText(library::Position entry) {
    return QStringLiteral("* %1 *").arg(entry + 1);
}

TitleArtist TitleArtistFromName(std::string_view path) {
    const auto slash = path.rfind('/');
    const QString name =
        FileNameText(slash == std::string_view::npos ? path : path.substr(slash + 1));
    const QStringList parts = name.split(u'-');
    if (parts.size() == 1)
        return {DropLastCharacters(name, kExtensionLength), {}};
    return {DropLastCharacters(parts.back(), kExtensionLength), parts[parts.size() - 2]};
}

CardText ReadCard(const std::string& path, library::Position entry) {
    if (path.empty())
        return {};
    CardText card{NumberText(entry), {}, {}};
    if (!RegularFileExists(path))
        return card; // a song that has gone shows its number only
    id3::clsID3 tag;
    tag.Filename(path);
    if (tag.isActive) {
        card.title = id3::fromWindows1252(tag.Title());
        card.artist = id3::fromWindows1252(tag.Artist());
    }
    if (card.title.isEmpty() && card.artist.isEmpty()) {
        TitleArtist named = TitleArtistFromName(path);
        card.title = std::move(named.title);
        card.artist = std::move(named.artist);
    }
    return card;
}

} // namespace kj::browser
