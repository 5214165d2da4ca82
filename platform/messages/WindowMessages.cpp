#include "platform/messages/WindowMessages.h"

#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/Socket.h"
#include "platform/messages/WireFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>

namespace kj::win {

namespace {

std::atomic<int> g_timeoutMs{2000};
thread_local int t_timeoutMs = 0; // this thread's own time-out, 0: the process's

int Timeout() {
    return t_timeoutMs > 0 ? t_timeoutMs : g_timeoutMs.load();
}

// One window this process has found: where it lives.
struct Peer {
    std::string path;
    std::string lockPath; // the lock its owner holds while the window lives
    HWND handle = 0;
};

// A thread's own connection to a window. Each thread talks over its own, so a thread waiting for a
// window that does not answer never holds up another thread's messages.
struct Connection {
    std::string path;
    net::UniqueFd fd;
    int fdTimeout = 0; // the time-out the connection is set to
    std::unique_ptr<std::uint8_t[]> buffer =
        std::make_unique_for_overwrite<std::uint8_t[]>(wire::kMaxFrame);
};

thread_local std::map<HWND, Connection> t_connections;

std::mutex g_tableMutex;
// Never destroyed: a thread still exchanging messages while the program ends (the jukebox's
// poll does not hold up its end) must not find the table freed under it.
std::map<HWND, std::shared_ptr<Peer>>& Table() {
    static auto& table = *new std::map<HWND, std::shared_ptr<Peer>>;
    return table;
}

// Connects to `path` and reads the window's Hello; the handle it announces, 0 on failure.
HWND Greet(const std::string& path, net::UniqueFd& out) {
    const int timeout = Timeout();
    net::UniqueFd fd = net::ConnectTo(path, timeout);
    if (!fd)
        return 0;
    std::vector<std::uint8_t> packet;
    if (net::RecvPacket(fd.get(), packet, wire::kMaxFrame, timeout) != net::RecvStatus::Ok)
        return 0;
    const auto handle = wire::DecodeHello(packet);
    if (!handle)
        return 0;
    out = std::move(fd);
    return *handle;
}

// This thread's connection to the window `peer` stands for, set to the time-out of the next
// exchange; reconnects when there is none and the same window still listens at its path.
Connection* Ensure(Peer& peer) {
    Connection& c = t_connections[peer.handle];
    if (c.path != peer.path) {
        c.fd.reset();
        c.path = peer.path;
    }
    if (!c.fd) {
        net::UniqueFd fd;
        if (Greet(peer.path, fd) != peer.handle)
            return nullptr;
        c.fd = std::move(fd);
        c.fdTimeout = 0;
    }
    const int timeout = Timeout();
    if (c.fdTimeout != timeout) {
        if (!net::SetIoTimeout(c.fd.get(), timeout)) {
            c.fd.reset();
            return nullptr;
        }
        c.fdTimeout = timeout;
    }
    return &c;
}

std::shared_ptr<Peer> Lookup(HWND hwnd) {
    std::lock_guard lock(g_tableMutex);
    const auto it = Table().find(hwnd);
    return it == Table().end() ? nullptr : it->second;
}

// Sends the packets of an exchange over this thread's connection to `peer`: the connection they
// went over, or none on failure.
Connection* Send(Peer& peer, std::span<const std::vector<std::uint8_t>> packets) {
    // A connection the window has closed fails at the first send, before the window got
    // anything: then one fresh connection to the same window may carry the messages.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Connection* c = Ensure(peer);
        if (!c)
            return nullptr;
        const std::size_t sent = net::SendPackets(c->fd.get(), packets, -1);
        if (sent == packets.size())
            return c;
        const bool closed =
            sent == 0 && (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN);
        c->fd.reset(); // replies to those that went may still come: start afresh
        if (!closed)
            return nullptr;
    }
    return nullptr;
}

// Waits for the next Reply on `c`; nothing on any failure.
std::optional<wire::Frame> ReceiveReply(Connection& c) {
    std::size_t size = 0;
    const std::span<std::uint8_t> buffer(c.buffer.get(), wire::kMaxFrame);
    auto reply = net::RecvPacketBlocking(c.fd.get(), buffer, size) == net::RecvStatus::Ok
                     ? wire::DecodeReply(buffer.first(size))
                     : std::nullopt;
    if (!reply)
        c.fd.reset(); // a late reply would be taken for the next one: start afresh
    return reply;
}

// Sends one frame and, for a Send, waits for the Reply; the reply, or nothing on any failure.
std::optional<wire::Frame> Exchange(HWND hwnd, wire::FrameType type, UINT msg, std::int64_t w,
                                    std::int64_t l, std::span<const std::uint8_t> payload) {
    if (payload.size() > wire::kMaxPayload)
        return std::nullopt;
    const auto peer = Lookup(hwnd);
    if (!peer)
        return std::nullopt;
    const std::vector<std::uint8_t> packet[] = {wire::Encode(type, msg, w, l, payload)};
    Connection* c = Send(*peer, packet);
    if (!c)
        return std::nullopt;
    if (type != wire::FrameType::Send)
        return wire::Frame{};
    return ReceiveReply(*c);
}

} // namespace

void SetMessageTimeout(int ms) {
    g_timeoutMs = std::max(ms, 1);
}
int MessageTimeout() {
    return g_timeoutMs.load();
}

ScopedMessageTimeout::ScopedMessageTimeout(int ms) : before_(t_timeoutMs) {
    t_timeoutMs = std::max(ms, 1);
}

ScopedMessageTimeout::~ScopedMessageTimeout() {
    t_timeoutMs = before_;
}

HWND FindWindowA(const char* className, const char* /*windowName*/) {
    if (!className)
        return 0;
    const std::string folder = net::RuntimeFolder();
    if (folder.empty())
        return 0;
    auto peer = std::make_shared<Peer>();
    peer->path = net::WindowSocketPath(folder, className);
    peer->lockPath = net::WindowLockPath(folder, className);
    net::UniqueFd fd;
    peer->handle = Greet(peer->path, fd);
    if (peer->handle == 0)
        return 0;
    Connection& c = t_connections[peer->handle];
    std::lock_guard lock(g_tableMutex);
    auto& slot = Table()[peer->handle];
    if (!slot || slot->path == peer->path || !c.fd || c.path != slot->path) {
        slot = peer;
        c.path = peer->path;
        c.fd = std::move(fd);
        c.fdTimeout = 0;
    }
    return peer->handle;
}

BOOL IsWindow(HWND hwnd) {
    return Exchange(hwnd, wire::FrameType::Send, WM_NULL, 0, 0, {}).has_value();
}

BOOL WindowExists(HWND hwnd) {
    const auto peer = Lookup(hwnd);
    if (!peer)
        return false;
    net::UniqueFd lock(::open(peer->lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // A lock that can be shared is held by no window (the lock goes with its process); it is
    // given back at once when the descriptor closes.
    if (!lock || ::flock(lock.get(), LOCK_SH | LOCK_NB) == 0)
        return false;
    // Held: by this window, or by a newer one of the same class, which greets with its own handle.
    net::UniqueFd fd;
    const HWND holder = Greet(peer->path, fd);
    return holder == 0 || holder == hwnd;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds || (cds->cbData && !cds->lpData))
            return 0;
        return SendCopyData(hwnd, wParam, cds->dwData,
                            {static_cast<const std::uint8_t*>(cds->lpData), cds->cbData});
    }
    const auto reply =
        Exchange(hwnd, wire::FrameType::Send, msg, static_cast<std::int64_t>(wParam), lParam, {});
    return reply ? static_cast<LRESULT>(reply->wParam) : 0;
}

LRESULT SendCopyData(HWND hwnd, WPARAM wParam, std::uintptr_t dwData,
                     std::span<const std::uint8_t> bytes) {
    const auto reply =
        Exchange(hwnd, wire::FrameType::Send, WM_COPYDATA, static_cast<std::int64_t>(wParam),
                 static_cast<std::int64_t>(dwData), bytes);
    return reply ? static_cast<LRESULT>(reply->wParam) : 0;
}

std::size_t SendCopyDataMany(HWND hwnd, WPARAM wParam, std::uintptr_t dwData,
                             std::span<const std::string_view> records) {
    // Requests in flight at most: enough to keep both processes busy. Both directions are
    // drained as they become ready, so neither side's full socket buffer can stall the other.
    constexpr std::size_t kInFlight = 256;
    // A reply to WM_COPYDATA is a bare header; anything longer is not one.
    constexpr std::size_t kReplySlot = wire::kHeaderSize + 16;
    const auto peer = Lookup(hwnd);
    if (!peer)
        return 0;
    Connection* c = Ensure(*peer);
    if (!c)
        return 0;
    const int fd = c->fd.get();
    const int timeout = Timeout();

    std::vector<std::vector<std::uint8_t>> packets(kInFlight);
    std::vector<iovec> sendIov(kInFlight);
    std::vector<mmsghdr> sendMsgs(kInFlight);
    std::vector<std::uint8_t> replies(kInFlight * kReplySlot);
    std::vector<iovec> recvIov(kInFlight);
    std::vector<mmsghdr> recvMsgs(kInFlight);

    std::size_t sent = 0, skipped = 0, answered = 0;
    const auto inFlight = [&] { return sent - skipped - answered; };
    const auto fail = [&] {
        c->fd.reset(); // replies may still be on their way: start afresh next time
        return answered + skipped;
    };
    while (answered + skipped < records.size()) {
        const bool room = sent < records.size() && inFlight() < kInFlight;
        pollfd p{fd, static_cast<short>(POLLIN | (room ? POLLOUT : 0)), 0};
        const int ready = ::poll(&p, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return fail();
        if (p.revents & POLLIN) {
            const std::size_t want = std::max<std::size_t>(inFlight(), 1);
            for (std::size_t i = 0; i < want; ++i) {
                recvIov[i] = {replies.data() + i * kReplySlot, kReplySlot};
                recvMsgs[i] = {};
                recvMsgs[i].msg_hdr.msg_iov = &recvIov[i];
                recvMsgs[i].msg_hdr.msg_iovlen = 1;
            }
            const int n =
                ::recvmmsg(fd, recvMsgs.data(), static_cast<unsigned>(want), MSG_DONTWAIT, nullptr);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return fail();
            for (int i = 0; i < n; ++i) {
                const auto length = recvMsgs[i].msg_len;
                const auto reply = (recvMsgs[i].msg_hdr.msg_flags & MSG_TRUNC) || length == 0
                                       ? std::nullopt
                                       : wire::Decode({replies.data() + i * kReplySlot, length});
                if (!reply || reply->type != wire::FrameType::Reply || inFlight() == 0)
                    return fail();
                ++answered;
            }
            if (n == 0)
                return fail(); // the window closed the connection
        } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return fail();
        }
        if (!(p.revents & POLLOUT))
            continue;
        // The next records that fit, sent with one call; oversized ones are passed over.
        std::size_t batch = 0;
        std::size_t next = sent;
        while (next < records.size() && inFlight() + batch < kInFlight) {
            const std::string_view record = records[next];
            if (record.size() > wire::kMaxPayload) {
                if (batch > 0)
                    break; // keep the order: send what is batched first
                ++next;
                ++sent;
                ++skipped;
                continue;
            }
            packets[batch] =
                wire::Encode(wire::FrameType::Send, WM_COPYDATA, static_cast<std::int64_t>(wParam),
                             static_cast<std::int64_t>(dwData),
                             {reinterpret_cast<const std::uint8_t*>(record.data()), record.size()});
            sendIov[batch] = {packets[batch].data(), packets[batch].size()};
            sendMsgs[batch] = {};
            sendMsgs[batch].msg_hdr.msg_iov = &sendIov[batch];
            sendMsgs[batch].msg_hdr.msg_iovlen = 1;
            ++batch;
            ++next;
        }
        if (batch == 0)
            continue;
        const int n = ::sendmmsg(fd, sendMsgs.data(), static_cast<unsigned>(batch),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return fail();
        sent += static_cast<std::size_t>(std::max(n, 0));
    }
    return answered + skipped;
}

std::optional<std::vector<Reply>> SendMessages(HWND hwnd, std::span<const Message> messages) {
    const auto peer = Lookup(hwnd);
    if (!peer)
        return std::nullopt;
    std::vector<std::vector<std::uint8_t>> packets;
    packets.reserve(messages.size());
    for (const Message& m : messages) {
        if (m.msg == WM_COPYDATA)
            return std::nullopt;
        packets.push_back(wire::Encode(wire::FrameType::Send, m.msg,
                                       static_cast<std::int64_t>(m.wParam), m.lParam, {}));
    }
    Connection* c = Send(*peer, packets);
    if (!c)
        return std::nullopt;
    std::vector<Reply> replies;
    replies.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const auto reply = ReceiveReply(*c);
        if (!reply)
            return std::nullopt;
        replies.push_back({static_cast<LRESULT>(reply->wParam),
                           std::string(reply->payload.begin(), reply->payload.end())});
    }
    return replies;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) // its record would not outlive the call, as on Win32
        return 0;
    return Exchange(hwnd, wire::FrameType::Post, msg, static_cast<std::int64_t>(wParam), lParam, {})
        .has_value();
}

int GetWindowTextLengthA(HWND hwnd) {
    const auto reply = Exchange(hwnd, wire::FrameType::Send, WM_GETTEXTLENGTH, 0, 0, {});
    // The reply is the other program's word: no title is shorter than nothing or longer than one
    // message can carry, and a caller sizes its buffer by this number.
    return reply ? static_cast<int>(std::clamp<std::int64_t>(
                       reply->wParam, 0, static_cast<std::int64_t>(wire::kMaxPayload)))
                 : 0;
}

int GetWindowTextA(HWND hwnd, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    buffer[0] = '\0';
    const auto reply = Exchange(hwnd, wire::FrameType::Send, WM_GETTEXT, maxCount, 0, {});
    if (!reply)
        return 0;
    const auto n =
        std::min<std::size_t>(reply->payload.size(), static_cast<std::size_t>(maxCount - 1));
    if (n > 0) // an empty title has no bytes at all: memcpy must not see its null pointer
        std::memcpy(buffer, reply->payload.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

} // namespace kj::win
