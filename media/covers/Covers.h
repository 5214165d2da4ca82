// The album covers: pictures named after the album in the folder "Albums" beside the program,
// found whatever the case of their names.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kj::media {

// The covers folder of a program folder.
std::filesystem::path CoversFolder(const std::filesystem::path& programFolder);

// The file names of an album's two pictures, the album text taken as it is (tag bytes): the front
// cover "<album>.jpg" and the second picture "<album>b.jpg".
std::string FrontCoverName(std::string_view album);
std::string BackCoverName(std::string_view album);

// The names tried for an album's covers, in this order: the front "<album>.jpg", "<album>.png";
// the second "<album>b.jpg", "<album>b.png".
QStringList FrontCoverNames(const QString& album);
QStringList BackCoverNames(const QString& album);

// The regular file in `coversFolder` named `name` (Windows-1252 text), every part of the name
// compared without regard to case; an exact match wins. "/" and "\" both lead into a subfolder.
// A name that would lead out of the folder (a ".." part, an absolute name) or holds a character
// no file name may carry (control characters, < > : " | ? *) finds nothing.
std::optional<std::filesystem::path> FindCover(const std::filesystem::path& coversFolder,
                                               std::string_view name);
// The same for a name given as text.
std::optional<std::filesystem::path> FindCoverText(const std::filesystem::path& coversFolder,
                                                   const QString& name);

// The pictures people keep beside their songs in `songFolder`, in the order tried: for the front
// "cover", "folder", "front" then "album", for the back "back", each with ".jpg", ".jpeg" then
// ".png", whatever the case of the names.
std::vector<std::filesystem::path> FolderPictures(const std::filesystem::path& songFolder,
                                                  bool back);

} // namespace kj::media
