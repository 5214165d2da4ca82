#pragma once

#include "platform/listing/Names.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The library scan: which folders are walked, which files become songs, and in which order.
namespace kj::library {

// The patterns of the player's "extlist" value: "MP3:MP2" gives "*.MP3", "*.MP2". An empty value
// gives none. Parts are not trimmed, so "MP3: MP2" gives "*. MP2".
std::vector<std::string> ExtPatterns(std::string_view extlist);

// The music folders of the "Dirs" value, split at ";" and not trimmed. Trailing "/" are dropped
// ("/music/" and "/music" are the same folder; "/" stays the root). Empty parts name no folder
// and are left out.
std::vector<std::string> MusicDirs(std::string_view dirs);

// One entry of List1: a folder, and its plain files from the same read of the folder.
struct ScannedFolder {
    std::string path; // no trailing "/", except for the root
    std::vector<std::string> files;
};

// Appends `folder` (as given) and then, depth first, every real subfolder below it to `list1`,
// each folder before its own subfolders, siblings in NameLess order. A folder that cannot be read
// is listed with no files and no subfolders; the walk goes on with the rest. A folder reached a
// second time on the same branch (a mount loop) is not entered again. `listed`, when given, hears
// each folder as soon as its files are listed.
void ScanFolders(const std::string& folder, std::vector<ScannedFolder>& list1,
                 const std::function<void(const ScannedFolder&)>& listed = {});

// The patterns made ready for the names of a whole scan.
std::vector<listing::NamePattern> PreparePatterns(const std::vector<std::string>& patterns);

// The number of entries CollectSongFiles makes of one folder's files.
std::size_t CountSongFiles(const std::vector<listing::NamePattern>& patterns,
                           const ScannedFolder& folder);

// Appends the song files of `list1` to `list2`: for each pattern in order, for each folder in
// List1 order, the folder's matching files in NameLess order. A file matching two patterns is
// listed twice.
void CollectSongFiles(const std::vector<std::string>& patterns,
                      const std::vector<ScannedFolder>& list1, std::vector<std::string>& list2);

// The whole scan: for each music folder in order, ScanFolders then CollectSongFiles; List2.
// `found`, when given, hears the number of songs found so far after each folder read.
std::vector<std::string> ScanLibrary(const std::vector<std::string>& patterns,
                                     const std::vector<std::string>& musicDirs,
                                     const std::function<void(std::size_t)>& found = {});

} // namespace kj::library
