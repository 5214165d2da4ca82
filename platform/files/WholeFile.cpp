#include "platform/files/WholeFile.h"

#include "platform/files/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kj::files {
namespace {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes what `produce` hands over; false when any of it could not be written.
bool WriteAll(int fd, const Producer& produce) {
    bool ok = true;
    produce([&](std::string_view piece) { return ok = ok && WriteAll(fd, piece); });
    return ok;
}

mode_t ModeFor(const std::filesystem::path& file) {
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0)
        return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

namespace {

// Reads `fd` to its end, or until it holds more than `maxBytes` bytes. Room for the size the file
// tells and one byte more is made first, so that a file that grows meanwhile, or one that tells no
// size (a pipe, a file of /proc), is read on.
SmallFile ReadToEnd(int fd, std::size_t sizeHint, std::size_t maxBytes) {
    using Status = SmallFile::Status;
    maxBytes = std::min<std::size_t>(maxBytes, PTRDIFF_MAX - 1); // room for the byte more
    std::string content(std::min(sizeHint, maxBytes) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == content.size()) {
            if (size > maxBytes)
                return {Status::TooBig, {}};
            content.resize(std::min(content.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, content.data() + size, content.size() - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {Status::Unreadable, {}};
        if (n == 0)
            break;
        size += static_cast<std::size_t>(n);
    }
    if (size > maxBytes)
        return {Status::TooBig, {}};
    content.resize(size);
    return {Status::Read, std::move(content)};
}

std::size_t SizeOf(const struct stat& st) {
    return static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    SmallFile read = ReadToEnd(fd.get(), SizeOf(st), SIZE_MAX);
    if (read.status != SmallFile::Status::Read)
        return std::nullopt;
    return std::move(read.bytes);
}

SmallFile ReadSmallFile(const std::filesystem::path& file, std::size_t maxBytes) {
    using Status = SmallFile::Status;
    // O_NONBLOCK: opening a FIFO with no writer (or a device) returns at once instead of waiting.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return {errno == ENOENT ? Status::Missing : Status::Unreadable, {}};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return {Status::Unreadable, {}};
    if (!S_ISREG(st.st_mode))
        return {Status::NotRegular, {}};
    if (SizeOf(st) > maxBytes)
        return {Status::TooBig, {}};
    return ReadToEnd(fd.get(), SizeOf(st), maxBytes);
}

namespace {

// Syncs the folder, which makes a rename in it durable.
void SyncFolder(const std::filesystem::path& dir) {
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
}

// The errors of an O_TMPFILE open on a file system that has no unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Links the unnamed file `fd` as `name`. A file of that name is a leftover of a writer that
// died between naming and renaming; it is replaced, so such leftovers never pile up.
bool NameUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST || ::unlink(name.c_str()) != 0)
            return false;
    }
    return false;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         std::string* error) {
    return WriteFileAtomically(
        file, [&](const std::function<bool(std::string_view)>& write) { write(contents); }, error);
}

bool WriteFileAtomically(const std::filesystem::path& file, const Producer& produce,
                         std::string* error) {
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + " " + file.string() + ": " + std::strerror(errno);
        return false;
    };
    auto replace = [&](const std::string& temp) {
        if (::rename(temp.c_str(), file.c_str()) != 0) {
            const int saved = errno;
            ::unlink(temp.c_str());
            errno = saved;
            return fail("cannot replace");
        }
        SyncFolder(dir);
        return true;
    };
    const mode_t mode = ModeFor(file);

    // The new contents go into a file without a name, and only the complete, synced file gets
    // a name beside the old one, which the rename then replaces: a crash or a full disk before
    // that leaves nothing behind.
    UniqueFd unnamed(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed.get() < 0 && !NoUnnamedFiles(errno))
        return fail("cannot create a temporary file for");
    if (unnamed.get() >= 0) {
        if (!WriteAll(unnamed.get(), produce) || ::fchmod(unnamed.get(), mode) != 0 ||
            ::fsync(unnamed.get()) != 0)
            return fail("cannot write");
        const std::string temp = (dir / ("." + file.filename().string() + ".new")).string();
        if (NameUnnamed(unnamed.get(), temp)) {
            if (!unnamed.close()) {
                const int saved = errno;
                ::unlink(temp.c_str());
                errno = saved;
                return fail("cannot write");
            }
            return replace(temp);
        }
        // Naming an unnamed file goes through /proc; without it the way below serves.
    }

    // A file system without unnamed files: a hidden temporary file of a unique name.
    std::string temp = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        return fail("cannot create a temporary file for");
    const bool written = WriteAll(fd.get(), produce) && ::fchmod(fd.get(), mode) == 0 &&
                         ::fsync(fd.get()) == 0 && fd.close();
    if (!written) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail("cannot write");
    }
    return replace(temp);
}

} // namespace kj::files
