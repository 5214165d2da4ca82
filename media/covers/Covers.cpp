/*
 * Finds album covers in the covers folder and the pictures kept beside a song. FindCoverText
 * checks a name, splits it at slashes and resolves each part through FindEntry, ignoring case.
 * FolderPictures lists a song folder once and ranks the names that match. Filesystem errors go
 * into error codes and are never thrown: a failed listing finds nothing more, and a failed check
 * rejects that entry.
 */
#include "media/covers/Covers.h"

#include "media/covers/FileNames.h"
#include "media/id3/Windows1252.h"

#include <QStringList>
#include <algorithm>
#include <tuple>

namespace fs = std::filesystem;

namespace kj::media {
namespace {

bool ForbiddenInName(QChar c) {
    return c.unicode() < 32 || QStringView(u"<>:\"|?*").contains(c);
}

// The entry of `folder` called `part`, ignoring case; an exact match first, else the first
// match in name order so the choice does not depend on the listing's order.
std::optional<fs::path> FindEntry(const fs::path& folder, const QString& part) {
    // The name is turned into UTF-8 bytes here, so a Windows-1252 name on disk never matches
    // exactly; the listing below still finds it, because FileNameText decodes it.
    const fs::path exact = folder / part.toStdString();
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    std::optional<fs::path> found;
    QString foundName;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = FileNameText(it->path().filename().native());
        if (name.compare(part, Qt::CaseInsensitive) != 0)
            continue;
        // QString compares UTF-16 code units, so of "COVER.jpg" and "Cover.jpg" the first wins
        // ('O' 0x4F is below 'o' 0x6F).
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

QStringList FrontCoverNames(const QString& album) {
    return {album + u".jpg"_qs, album + u".png"_qs};
}

QStringList BackCoverNames(const QString& album) {
    return {album + u"b.jpg"_qs, album + u"b.png"_qs};
}

std::optional<fs::path> FindCover(const fs::path& coversFolder, std::string_view name) {
    return FindCoverText(coversFolder, id3::fromWindows1252(name));
}

std::optional<fs::path> FindCoverText(const fs::path& coversFolder, const QString& name) {
    QString text = name;
    // Done before the checks, so a leading backslash also counts as an absolute name.
    text.replace(u'\\', u'/');
    if (text.isEmpty() || text.front() == u'/' ||
        std::any_of(text.begin(), text.end(), ForbiddenInName))
        return std::nullopt;
    // Empty parts are skipped, so "a//b.jpg" resolves as "a/b.jpg".
    const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
    // Any ".." part rejects the whole name, even where later parts would climb back in.
    if (parts.contains(QStringLiteral("..")))
        return std::nullopt;

    fs::path at = coversFolder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == u'.')
            continue;
        const auto entry = FindEntry(at, parts[i]);
        std::error_code ec;
        const bool last = i + 1 == parts.size();
        // Inner parts must be folders and the last must be a regular file.
        if (!entry || !(last ? fs::is_regular_file(*entry, ec) : fs::is_directory(*entry, ec)))
            return std::nullopt;
        at = *entry;
    }
    std::error_code ec;
    // For example, "./." leaves `at` at the covers folder itself.
    if (!fs::is_regular_file(at, ec))
        return std::nullopt; // only "." parts: the folder itself
    return at;
}

std::vector<fs::path> FolderPictures(const fs::path& songFolder, bool back) {
    static const QStringList kFront{u"cover"_qs, u"folder"_qs, u"front"_qs, u"album"_qs};
    static const QStringList kBack{u"back"_qs};
    static const QStringList kExtensions{u"jpg"_qs, u"jpeg"_qs, u"png"_qs};
    // One listing of the folder, ranked by base name, then extension, then the name itself.
    std::vector<std::pair<std::tuple<qsizetype, qsizetype, QString>, fs::path>> ranked;
    std::error_code ec;
    for (fs::directory_iterator it(songFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const QString name = FileNameText(it->path().filename().native());
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot < 0)
            continue;
        // lastIndexOf splits off only the last extension, so "cover.old.jpg" has base "cover.old"
        // and is not taken; "Folder.PNG" ranks (1, 2).
        const qsizetype base = (back ? kBack : kFront).indexOf(name.left(dot).toLower());
        const qsizetype extension = kExtensions.indexOf(name.mid(dot + 1).toLower());
        std::error_code fileEc;
        // A separate error code, so a failed check skips only this entry and does not end the
        // listing.
        if (base >= 0 && extension >= 0 && fs::is_regular_file(it->path(), fileEc))
            ranked.push_back({{base, extension, name}, it->path()});
    }
    // Base outranks extension: "cover.png" (0, 2) comes before "folder.jpg" (1, 0); names
    // differing only in case are ordered by the name.
    std::sort(ranked.begin(), ranked.end());
    std::vector<fs::path> paths;
    for (auto& r : ranked)
        paths.push_back(std::move(r.second));
    return paths;
}

} // namespace kj::media
