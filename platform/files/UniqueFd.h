// An owned file descriptor: closed when it goes, or earlier by close(), which reports the result
// (a late write error shows there).
#pragma once

#include <unistd.h>
#include <utility>

namespace kj {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        reset(o.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // Owns `fd` from now on; the one held before is closed.
    void reset(int fd = -1) { static_cast<void>(close()), fd_ = fd; }
    // Closes now; false when the close failed.
    bool close() {
        const bool ok = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return ok;
    }

private:
    int fd_ = -1;
};

} // namespace kj
