/*
 * Wraps Unix-domain SOCK_SEQPACKET sockets: connecting with a deadline and a check of the peer's
 * uid, sending one packet or many, and receiving one packet with truncation reported. Deadlines
 * are measured on the monotonic clock, and waits go through poll, which is retried on EINTR.
 * Sockets start non-blocking. SetIoTimeout turns a connected one blocking with kernel time-outs,
 * and RecvPacketBlocking and SendPackets with -1 then rely on those time-outs.
 */
#include "platform/messages/Socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace kj::net {

std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 3 s and 250,000,000 ns give 3250 ms.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::optional<uid_t> PeerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // A short option length means the credentials are not complete, so it is treated as no answer.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool PeerIsSameUser(int fd) {
    const auto uid = PeerUid(fd);
    return uid && *uid == geteuid();
}

namespace {

// Waits for `events` on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, int timeoutMs) {
    // A negative time-out keeps the deadline at -1, which poll takes as waiting without limit.
    const std::int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (;;) {
        int wait = -1;
        if (deadline >= 0)
            wait = static_cast<int>(std::max<std::int64_t>(0, deadline - NowMs()));
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, wait);
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

void Fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

} // namespace

UniqueFd ConnectTo(const std::string& path, int timeoutMs, std::string* error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its terminating NUL must both fit in sun_path, hence >=.
    if (path.size() >= sizeof addr.sun_path) {
        Fail(error, "socket path too long: " + path);
        return {};
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        Fail(error, std::string("socket: ") + std::strerror(errno));
        return {};
    }
    // A listener whose backlog is full refuses a non-blocking connect at once with EAGAIN, and the
    // socket stays unconnected: try again until the time-out, as a blocking connect would wait.
    const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    int rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && (errno == EAGAIN || errno == EINTR) && NowMs() < deadline) {
        ::poll(nullptr, 0, 2);
        rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    if (rc != 0) {
        // EINPROGRESS means the connect goes on in the background; the socket becoming writable
        // with SO_ERROR 0 tells that it succeeded.
        if (errno != EINPROGRESS) {
            Fail(error, "connect " + path + ": " + std::strerror(errno));
            return {};
        }
        int soerr = 0;
        socklen_t len = sizeof soerr;
        if (!WaitFor(fd.get(), POLLOUT, timeoutMs) ||
            getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soerr, &len) != 0 || soerr != 0) {
            Fail(error, "connect " + path + ": no answer");
            return {};
        }
    }
    if (!PeerIsSameUser(fd.get())) {
        Fail(error, "the window at " + path + " belongs to another user");
        return {};
    }
    return fd;
}

bool SendPacket(int fd, std::span<const std::uint8_t> packet, int timeoutMs) {
    const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    for (;;) {
        const ssize_t n = ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(packet.size()))
            return true;
        // Any count short of the full packet is treated as a failure, not retried.
        if (n >= 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        const auto left = deadline - NowMs();
        if (left <= 0 || !WaitFor(fd, POLLOUT, static_cast<int>(left)))
            return false;
    }
}

namespace {

RecvStatus RecvOnce(int fd, std::span<std::uint8_t> buffer, std::size_t& size, int flags) {
    for (;;) {
        iovec iov{buffer.data(), buffer.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        const ssize_t n = ::recvmsg(fd, &msg, flags | MSG_CMSG_CLOEXEC);
        if (n > 0) {
            // MSG_TRUNC means the packet was longer than the buffer; its rest is already discarded
            // and size is left untouched.
            if (msg.msg_flags & MSG_TRUNC)
                return RecvStatus::Oversized;
            size = static_cast<std::size_t>(n);
            return RecvStatus::Ok;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return RecvStatus::TimedOut;
        // n == 0 covers both an orderly close and a zero-length packet, which cannot be told apart
        // here.
        return RecvStatus::Closed; // end of stream, an empty packet, or an error
    }
}

} // namespace

RecvStatus RecvPacket(int fd, std::span<std::uint8_t> buffer, std::size_t& size, int timeoutMs) {
    const std::int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (;;) {
        const RecvStatus status = RecvOnce(fd, buffer, size, MSG_DONTWAIT);
        if (status != RecvStatus::TimedOut)
            return status;
        int wait = -1;
        if (deadline >= 0) {
            const auto left = deadline - NowMs();
            if (left <= 0)
                return RecvStatus::TimedOut;
            wait = static_cast<int>(left);
        }
        // WaitFor fails on time-out or on a poll error; only a passed deadline is reported as
        // TimedOut, anything else as Closed.
        if (!WaitFor(fd, POLLIN, wait))
            return deadline >= 0 && NowMs() >= deadline ? RecvStatus::TimedOut : RecvStatus::Closed;
    }
}

RecvStatus RecvPacket(int fd, std::vector<std::uint8_t>& out, std::size_t limit, int timeoutMs) {
    out.resize(limit);
    std::size_t size = 0;
    const RecvStatus status = RecvPacket(fd, std::span<std::uint8_t>(out), size, timeoutMs);
    // The vector is emptied on every status but Ok, so a caller never sees stale bytes.
    out.resize(status == RecvStatus::Ok ? size : 0);
    return status;
}

bool SetIoTimeout(int fd, int timeoutMs) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return false;
    // Example: 2500 ms gives 2 s and 500,000 µs; 0 gives the kernel's "no time-out".
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

std::size_t SendPackets(int fd, std::span<const std::vector<std::uint8_t>> packets, int timeoutMs) {
    const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    // With -1 the call blocks on the socket itself, so the SO_SNDTIMEO set by SetIoTimeout is the
    // only limit.
    const int flags = MSG_NOSIGNAL | (timeoutMs >= 0 ? MSG_DONTWAIT : 0);
    std::vector<iovec> iov(packets.size());
    std::vector<mmsghdr> msgs(packets.size());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // sendmmsg only reads the buffers, so the const_cast exists only to satisfy the iovec
        // type.
        iov[i] = {const_cast<std::uint8_t*>(packets[i].data()), packets[i].size()};
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    std::size_t sent = 0;
    while (sent < packets.size()) {
        // Each call starts after the packets already sent, so a partial count carries on in order.
        const int n = ::sendmmsg(fd, msgs.data() + sent, unsigned(packets.size() - sent), flags);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0, no deadline, or any error other than EAGAIN ends the loop, leaving errno for the
        // caller.
        if (n == 0 || timeoutMs < 0 || errno != EAGAIN)
            break;
        const auto left = deadline - NowMs();
        if (left <= 0 || !WaitFor(fd, POLLOUT, static_cast<int>(left)))
            break;
    }
    return sent;
}

RecvStatus RecvPacketBlocking(int fd, std::span<std::uint8_t> buffer, std::size_t& size) {
    // Flags 0 block until a packet arrives or the SO_RCVTIMEO set by SetIoTimeout expires, which
    // shows up as EAGAIN and so as TimedOut.
    return RecvOnce(fd, buffer, size, 0);
}

} // namespace kj::net
