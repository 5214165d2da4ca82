#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The directory listing the library scan walks with. Unlike the original first/next listing it
// holds no state between calls: each call reads one folder completely, so nested walks are free.
// Nothing here throws; a folder that cannot be read lists as empty.
namespace kj::listing {

// Identifies a folder on its file system, so a walk can tell when it comes back to one.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

struct FolderListing {
    bool readable = false;            // the folder was opened and read
    FolderId id;                      // valid when readable
    std::vector<std::string> folders; // real folders: not hidden, not symbolic links
    std::vector<std::string> files;   // plain files (or links to them), not hidden
};

// Reads the folder at `path` once. Names are bare (no folder part) and come in NameLess order.
// Names starting with "." are hidden and left out. The path itself may be a link to a folder.
FolderListing ListFolder(const std::string& path) noexcept;

// The real subfolders of `path`, in NameLess order.
std::vector<std::string> ListSubfolders(const std::string& path) noexcept;

// The plain files of `path` whose names match `pattern` (see MatchesPattern), in NameLess order.
std::vector<std::string> ListFiles(const std::string& path, std::string_view pattern) noexcept;

} // namespace kj::listing
