/*
 * Reads files whole and replaces them whole. WriteFileAtomically writes a temporary file beside
 * the target, keeping the target's permissions (0644 when it is new), fsyncs it and renames it
 * over the target; on each failure the temporary file is removed and the reason goes to `error`.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kj::player {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string* error) {
    auto fail = [&](const std::string& what) {
        // The message reads like "cannot write /a/b: No space left on device".
        if (error)
            *error = what + " " + path.string() + ": " + std::strerror(errno);
        return false;
    };
    // mkstemp replaces the six X's in place, hence the writable buffer; being in the same folder,
    // the file lies on the same filesystem, which rename needs.
    std::string temp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail("cannot create a temporary file for");
    // Keep the permissions of the file being replaced.
    struct stat st {};
    ::fchmod(fd, ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const char* p = content.data();
    std::size_t left = content.size();
    // write may take fewer bytes than asked, so the rest is written in further rounds; an
    // interrupted call is tried again.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write");
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync comes before the rename so that the new name never points at content not yet on disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot write");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return fail("cannot replace");
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = std::move(text).str();
    // Reaching the end of the file is expected; only a hard read error fails. A file that cannot
    // be opened leaves `out` as it was.
    return !in.bad();
}

} // namespace kj::player
