/*
 * Writes a file through a uniquely named temporary file beside it, which is synced and then
 * renamed over the target; the folder is synced afterwards so the rename lasts.
 */
#include "jukebox/library/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kj::library {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the result (a late write error shows here).
    bool Close() {
        // fd_ is cleared first so the destructor never closes the descriptor a second time, even
        // when close fails.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever; a short write
        // just goes on with the rest.
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path temp =
        file.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return false;
    const bool written = WriteAll(fd.get(), contents) && ::fsync(fd.get()) == 0 && fd.Close() &&
                         ::rename(temp.c_str(), file.c_str()) == 0;
    if (!written) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable once the folder is synced.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

} // namespace kj::library
