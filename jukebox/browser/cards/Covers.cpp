/*
 * Finds an album's cover file under the covers folder, matching each part of its name regardless
 * of case and refusing names that could lead out of the folder. It also reads a song's ID3v1
 * album, trimmed of spaces, to name its covers. FindCover decodes the name from Windows-1252 and
 * checks it, then walks it part by part through FindEntry; each middle part must be a directory
 * and the last a regular file.
 */
#include "jukebox/browser/cards/Covers.h"

#include "jukebox/browser/cards/FileNames.h"
#include "jukebox/id3/Windows1252.h"
#include "jukebox/id3/clsID3.h"

#include <QStringList>
#include <algorithm>

namespace fs = std::filesystem;

namespace kj::browser {
namespace {

bool ForbiddenInName(QChar c) {
    // Covers control characters below 32 and the reserved name characters; '/' and '\' are absent
    // because they separate the parts.
    return c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c);
}

// The entry of `folder` called `part`, ignoring case; an exact match first, else the first
// match in name order so the choice does not depend on the listing's order.
std::optional<fs::path> FindEntry(const fs::path& folder, const QString& part) {
    const fs::path exact = folder / part.toStdString();
    std::error_code ec;
    // An error from exists counts as absence; an unreadable folder sets ec, and the scan ends at
    // once.
    if (fs::exists(exact, ec))
        return exact;
    std::optional<fs::path> found;
    QString foundName;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = FileNameText(it->path().filename().native());
        if (name.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        // Among matches, the smallest name in QString order wins, e.g. "ABBA.jpg" over "abba.jpg".
        if (!found || name < foundName)
            found = it->path(), foundName = name;
    }
    return found;
}

} // namespace

fs::path CoversFolder(const fs::path& programFolder) {
    return programFolder / "Albums";
}

std::string FrontCoverName(std::string_view album) {
    return std::string(album) + ".jpg";
}

std::string BackCoverName(std::string_view album) {
    return std::string(album) + "b.jpg";
}

std::optional<fs::path> FindCover(const fs::path& coversFolder, std::string_view name) {
    QString text = id3::fromWindows1252(name);
    text.replace(u'\\', u'/');
    if (text.isEmpty() || text.front() == u'/' ||
        std::any_of(text.begin(), text.end(), ForbiddenInName))
        return std::nullopt;
    const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
    // A ".." part is refused anywhere, even in "a/../b.jpg", which would stay inside the folder.
    if (parts.contains(QStringLiteral("..")))
        return std::nullopt;

    fs::path at = coversFolder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == u'.')
            continue;
        const auto entry = FindEntry(at, parts[i]);
        std::error_code ec;
        const bool last = i + 1 == parts.size();
        if (!entry || !(last ? fs::is_regular_file(*entry, ec) : fs::is_directory(*entry, ec)))
            return std::nullopt;
        at = *entry;
    }
    std::error_code ec;
    if (!fs::is_regular_file(at, ec))
        return std::nullopt; // only "." parts: the folder itself
    return at;
}

std::string CoverAlbumOf(const std::string& songPath) {
    id3::clsID3 tag;
    tag.Filename(songPath);
    std::string album = tag.Album();
    const auto first = album.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return album.substr(first, album.find_last_not_of(' ') - first + 1);
}

} // namespace kj::browser
