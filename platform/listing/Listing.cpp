#include "platform/listing/Listing.h"

#include "platform/listing/Names.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::listing {
namespace {

// Owns an open directory stream.
class Directory {
public:
    explicit Directory(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        dir_ = ::fdopendir(fd);
        if (!dir_)
            ::close(fd);
    }
    ~Directory() {
        if (dir_)
            ::closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    DIR* get() const { return dir_; }
    int fd() const { return ::dirfd(dir_); }

private:
    DIR* dir_ = nullptr;
};

enum class Kind { Folder, File, Other };

// Decides from the entry type when the file system gives one, else from a stat of the entry.
Kind KindOf(int dirFd, const dirent& entry) {
    unsigned char type = entry.d_type;
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Other; // vanished or unreadable: skipped
        type = S_ISDIR(st.st_mode)   ? DT_DIR
               : S_ISREG(st.st_mode) ? DT_REG
               : S_ISLNK(st.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
    }
    if (type == DT_DIR)
        return Kind::Folder;
    if (type == DT_REG)
        return Kind::File;
    if (type == DT_LNK) {
        // A link is never entered as a folder (no loops), but a link to a song is a song.
        struct stat st {};
        if (::fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            return Kind::File;
    }
    return Kind::Other;
}

void SortNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NameLess(a, b); });
}

} // namespace

FolderListing ListFolder(const std::string& path) noexcept {
    FolderListing listing;
    try {
        Directory dir(path);
        if (!dir.get())
            return listing;
        struct stat st {};
        if (::fstat(dir.fd(), &st) != 0)
            return listing;
        listing.readable = true;
        listing.id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        // A read error ends the folder with what was read so far.
        while (const dirent* entry = ::readdir(dir.get())) {
            if (entry->d_name[0] == '.')
                continue;
            switch (KindOf(dir.fd(), *entry)) {
            case Kind::Folder:
                listing.folders.emplace_back(entry->d_name);
                break;
            case Kind::File:
                listing.files.emplace_back(entry->d_name);
                break;
            case Kind::Other:
                break;
            }
        }
        SortNames(listing.folders);
        SortNames(listing.files);
    } catch (...) {
        // Out of memory half-way: the names read so far stand.
    }
    return listing;
}

std::vector<std::string> ListSubfolders(const std::string& path) noexcept {
    return std::move(ListFolder(path).folders);
}

std::vector<std::string> ListFiles(const std::string& path, std::string_view pattern) noexcept {
    std::vector<std::string> files = std::move(ListFolder(path).files);
    std::erase_if(files, [&](const std::string& name) { return !MatchesPattern(pattern, name); });
    return files;
}

} // namespace kj::listing
