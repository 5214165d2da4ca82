/*
 * Walks the configured music folders and turns their files into the song list. ScanLibrary takes
 * each folder in order: ScanFolders appends it and, depth first, its subfolders to a fresh List1
 * through Walk, which grows list1 while it recurses. CollectSongFiles then appends the matching
 * paths to list2. The found callback counts songs per folder as each is listed, using the same
 * patterns, so its running total matches what is collected.
 */
#include "jukebox/library/Scan.h"

#include "platform/listing/Listing.h"
#include "platform/listing/Names.h"

#include <algorithm>

namespace kj::library {
namespace {

// An empty text gives no parts, but separators alone give empty parts: ";" gives two empty
// strings, which MusicDirs skips.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// A "/" is added only when the folder lacks one, so the root "/" with "a" gives "/a", not "//a".
std::string ChildPath(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Depth-first walk; `branch` holds the folders from the configured one down to this one.
void Walk(std::size_t index, std::vector<ScannedFolder>& list1,
          std::vector<listing::FolderId>& branch,
          const std::function<void(const ScannedFolder&)>& listed) {
    // list1 is reached by index each time, because the push_back calls below and in deeper calls
    // can reallocate the vector.
    listing::FolderListing listing = listing::ListFolder(list1[index].path);
    if (!listing.readable)
        return;
    if (std::find(branch.begin(), branch.end(), listing.id) != branch.end())
        return; // the same folder again further down: entering it would never end
    list1[index].files = std::move(listing.files);
    if (listed)
        listed(list1[index]);
    // The id stays on the branch only while its own subfolders are walked, so the same folder on
    // another branch is still entered.
    branch.push_back(listing.id);
    for (const std::string& name : listing.folders) {
        list1.push_back({ChildPath(list1[index].path, name), {}});
        Walk(list1.size() - 1, list1, branch, listed);
    }
    branch.pop_back();
}

} // namespace

std::vector<std::string> ExtPatterns(std::string_view extlist) {
    std::vector<std::string> patterns = Split(extlist, ':');
    for (std::string& part : patterns)
        part.insert(0, "*.");
    return patterns;
}

std::vector<std::string> MusicDirs(std::string_view dirs) {
    std::vector<std::string> folders;
    for (std::string& part : Split(dirs, ';')) {
        if (part.empty())
            continue;
        // Stops at one character, so "/" stays the root and "//" becomes "/".
        while (part.size() > 1 && part.back() == '/')
            part.pop_back();
        folders.push_back(std::move(part));
    }
    return folders;
}

void ScanFolders(const std::string& folder, std::vector<ScannedFolder>& list1,
                 const std::function<void(const ScannedFolder&)>& listed) {
    std::vector<listing::FolderId> branch;
    list1.push_back({folder, {}});
    Walk(list1.size() - 1, list1, branch, listed);
}

std::vector<listing::NamePattern> PreparePatterns(const std::vector<std::string>& patterns) {
    return {patterns.begin(), patterns.end()};
}

std::size_t CountSongFiles(const std::vector<listing::NamePattern>& patterns,
                           const ScannedFolder& folder) {
    std::size_t songs = 0;
    // Each file counts once per pattern it matches, as CollectSongFiles lists it, so the two
    // totals agree.
    for (const listing::NamePattern& pattern : patterns)
        for (const std::string& name : folder.files)
            songs += pattern.matches(name) ? 1 : 0;
    return songs;
}

void CollectSongFiles(const std::vector<std::string>& patterns,
                      const std::vector<ScannedFolder>& list1, std::vector<std::string>& list2) {
    // Pattern order is outermost: with "*.MP3" then "*.MP2", every MP3 of every folder comes
    // before any MP2.
    for (const listing::NamePattern& pattern : PreparePatterns(patterns))
        for (const ScannedFolder& folder : list1)
            for (const std::string& name : folder.files)
                if (pattern.matches(name))
                    list2.push_back(ChildPath(folder.path, name));
}

std::vector<std::string> ScanLibrary(const std::vector<std::string>& patterns,
                                     const std::vector<std::string>& musicDirs,
                                     const std::function<void(std::size_t)>& found) {
    std::vector<std::string> list2;
    const std::vector<listing::NamePattern> prepared = PreparePatterns(patterns);
    for (const std::string& dir : musicDirs) {
        std::vector<ScannedFolder> list1;
        // Starting from songs of earlier music folders gives found a running total, e.g. 120 after
        // the first folder, then 125 after five more.
        std::size_t songs = list2.size();
        if (found)
            ScanFolders(dir, list1, [&](const ScannedFolder& folder) {
                songs += CountSongFiles(prepared, folder);
                found(songs);
            });
        else
            ScanFolders(dir, list1);
        CollectSongFiles(patterns, list1, list2);
    }
    return list2;
}

} // namespace kj::library
