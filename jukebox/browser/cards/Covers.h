// The album covers: pictures named after the album in the folder "Albums" beside the program,
// found whatever the case of their names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kj::browser {

// The covers folder of a program folder.
std::filesystem::path CoversFolder(const std::filesystem::path& programFolder);

// The file names of an album's two pictures, the album text taken as it is (tag bytes): the front
// cover "<album>.jpg" and the second picture "<album>b.jpg".
std::string FrontCoverName(std::string_view album);
std::string BackCoverName(std::string_view album);

// The regular file in `coversFolder` named `name` (Windows-1252 text), every part of the name
// compared without regard to case; an exact match wins. "/" and "\" both lead into a subfolder.
// A name that would lead out of the folder (a ".." part, an absolute name) or holds a character
// no file name may carry (control characters, < > : " | ? *) finds nothing.
std::optional<std::filesystem::path> FindCover(const std::filesystem::path& coversFolder,
                                               std::string_view name);

// The album text that names a song's covers: the album of its tag with spaces trimmed at both
// ends; empty for a file without a tag or that cannot be read.
std::string CoverAlbumOf(const std::string& songPath);

} // namespace kj::browser
