/*
 * Turns SIGTERM and SIGINT into bytes on a nonblocking pipe. The handler writes the signal number,
 * and take() drains the pipe from ordinary code, returning the last signal seen or 0. The
 * constructor installs the handlers and keeps the previous ones, which the destructor restores
 * before closing both ends. If the pipe cannot be made, no handler is installed.
 */
#include "jukebox/core/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kj {
namespace {

// Atomic so that the handler and the destructor share one value; the exchange(-1) at teardown
// stops writes before the close.
std::atomic<int> g_write{-1};
struct sigaction g_previousTerm {
}, g_previousInt{};

// Only async-signal-safe work here: one byte into the pipe.
extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // When the pipe is full, the nonblocking write fails and the byte is dropped rather than
    // blocking the handler.
    if (const int fd = g_write.load(); fd >= 0) [[maybe_unused]]
        const auto ignored = ::write(fd, &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    read_ = fds[0];
    g_write = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);
    ::sigaction(SIGINT, &action, &g_previousInt);
}

StopSignals::~StopSignals() {
    if (read_ < 0)
        return;
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    ::sigaction(SIGINT, &g_previousInt, nullptr);
    ::close(g_write.exchange(-1));
    ::close(read_);
}

int StopSignals::take() {
    int last = 0;
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(read_, bytes, sizeof bytes)) > 0)
        last = bytes[n - 1];
    return last;
}

} // namespace kj
