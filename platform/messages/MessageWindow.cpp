#include "platform/messages/MessageWindow.h"

#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/WireFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

namespace kj::win {

namespace {

void Fail(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

HWND NewHandle() {
    std::random_device rd;
    std::uniform_int_distribution<std::uint32_t> pick(1, 0x7FFFFFFF);
    return pick(rd);
}

// Connections waiting to be accepted, at most.
constexpr int kBacklog = 64;

bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

bool Watch(int epoll, int fd, std::uint32_t events, int op = EPOLL_CTL_ADD) {
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    return ::epoll_ctl(epoll, op, fd, &ev) == 0;
}

} // namespace

std::unique_ptr<MessageWindow> MessageWindow::Create(std::string_view className, Handler handler,
                                                     std::string* error) {
    const std::string folder = net::RuntimeFolder(error);
    if (folder.empty())
        return nullptr;
    std::unique_ptr<MessageWindow> w(new MessageWindow);
    w->className_ = className;
    w->handler_ = std::move(handler);
    w->socketPath_ = net::WindowSocketPath(folder, className);

    // The lock decides who owns the class; the socket of a window that died is then stale.
    const std::string lockPath = net::WindowLockPath(folder, className);
    w->lock_.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!w->lock_) {
        Fail(error, "cannot open " + lockPath + ": " + std::strerror(errno));
        return nullptr;
    }
    if (::flock(w->lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        Fail(error, "a window of class \"" + std::string(className) + "\" already exists");
        return nullptr;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (w->socketPath_.size() >= sizeof addr.sun_path) {
        Fail(error, "socket path too long: " + w->socketPath_);
        return nullptr;
    }
    std::memcpy(addr.sun_path, w->socketPath_.c_str(), w->socketPath_.size() + 1);
    ::unlink(w->socketPath_.c_str());
    w->listener_.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!w->listener_ ||
        ::bind(w->listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(w->listener_.get(), kBacklog) != 0) {
        Fail(error, "cannot listen at " + w->socketPath_ + ": " + std::strerror(errno));
        return nullptr;
    }
    w->epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
    w->backoff_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (!w->epoll_ || !w->backoff_ || !Watch(w->epoll_.get(), w->listener_.get(), EPOLLIN) ||
        !Watch(w->epoll_.get(), w->backoff_.get(), EPOLLIN)) {
        Fail(error, std::string("epoll: ") + std::strerror(errno));
        return nullptr;
    }
    w->handle_ = NewHandle();
    w->buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(wire::kMaxFrame);
    return w;
}

MessageWindow::~MessageWindow() {
    // Still holding the lock, so no newer window's socket can be removed here.
    if (listener_)
        ::unlink(socketPath_.c_str());
}

void MessageWindow::dispatch(int timeoutMs) {
    epoll_event events[32];
    const int n = ::epoll_wait(epoll_.get(), events, 32, timeoutMs);
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == listener_.get()) {
            accept();
        } else if (fd == backoff_.get()) {
            wakeListener();
        } else if (const auto client = clients_.find(fd);
                   client != clients_.end() && (events[i].events & EPOLLOUT)) {
            if (!flush(fd))
                drop(fd);
        } else if (const auto it = watched_.find(fd); it != watched_.end()) {
            it->second();
        } else if (clients_.count(fd)) {
            serve(fd);
        }
    }
}

bool MessageWindow::watch(int fd, std::function<void()> onReady) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &ev) != 0)
        return false;
    watched_[fd] = std::move(onReady);
    return true;
}

void MessageWindow::accept() {
    for (;;) {
        net::UniqueFd fd(
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            if (!OutOfDescriptors(errno))
                return;
            // No descriptor left: the idlest connection makes room for the one waiting. With none
            // to spare the pending connection stays, and the listener would wake this loop again
            // at once: it rests instead, and the clients served go on.
            if (clients_.empty()) {
                restListener();
                return;
            }
            evictIdlest();
            continue;
        }
        if (!net::PeerIsSameUser(fd.get()))
            continue; // another user's connection is closed at once
        const auto hello = wire::Encode(
            wire::FrameType::Hello, 0, handle_, 0,
            {reinterpret_cast<const std::uint8_t*>(className_.data()), className_.size()});
        if (!net::SendPacket(fd.get(), hello, 0)) // a new connection has room for it
            continue;
        if (clients_.size() >= kMaxClients)
            evictIdlest();
        if (!Watch(epoll_.get(), fd.get(), EPOLLIN))
            continue;
        const int key = fd.get();
        clients_.emplace(key, Client{std::move(fd), {}, ++uses_});
    }
}

void MessageWindow::restListener() {
    Watch(epoll_.get(), listener_.get(), 0, EPOLL_CTL_MOD);
    itimerspec rest{};
    rest.it_value.tv_nsec = long(kBackoffMs) * 1000000;
    ::timerfd_settime(backoff_.get(), 0, &rest, nullptr);
}

void MessageWindow::wakeListener() {
    std::uint64_t expirations = 0;
    [[maybe_unused]] auto n = ::read(backoff_.get(), &expirations, sizeof expirations);
    Watch(epoll_.get(), listener_.get(), EPOLLIN, EPOLL_CTL_MOD);
}

// The connection that has gone longest without a request makes room for a new one: a client in
// use (the jukebox asks many times a second) is never the one.
void MessageWindow::evictIdlest() {
    const auto idlest = std::min_element(clients_.begin(), clients_.end(), [](auto& a, auto& b) {
        return a.second.lastUsed < b.second.lastUsed;
    });
    if (idlest != clients_.end())
        drop(idlest->first);
}

void MessageWindow::drop(int fd) {
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    clients_.erase(fd);
}

void MessageWindow::serve(int fd) {
    // A few packets per readiness: a client that streams requests (the library hand-over) costs
    // one wait per batch instead of one per request, and one with more queued is served again on
    // the next round, after the others.
    // Their replies go out together: a client that sent several at once wakes once for all.
    constexpr int kPacketsPerRound = 16;
    Packets replies;
    for (int i = 0; i < kPacketsPerRound; ++i)
        if (!serveOne(fd, replies))
            break;
    if (clients_.count(fd) && !flush(fd, std::move(replies)))
        drop(fd);
}

bool MessageWindow::flush(int fd, Packets&& replies) {
    Client& client = clients_.at(fd);
    const bool wasQueued = !client.queued.empty();
    for (auto& r : replies)
        client.queued.push_back(std::move(r));
    if (client.queued.empty())
        return true;
    const std::size_t sent = net::SendPackets(fd, client.queued, 0);
    const int error = errno;
    client.queued.erase(client.queued.begin(),
                        client.queued.begin() + static_cast<std::ptrdiff_t>(sent));
    if (client.queued.empty())
        return !wasQueued || Watch(epoll_.get(), fd, EPOLLIN, EPOLL_CTL_MOD);
    if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR)
        return false; // the client has gone
    // Not read again until it has taken its answers: a client that never reads holds up no one
    // but itself, and its queue holds one round of replies at most.
    return wasQueued || Watch(epoll_.get(), fd, EPOLLOUT, EPOLL_CTL_MOD);
}

bool MessageWindow::serveOne(int fd, Packets& replies) {
    std::size_t size = 0;
    const std::span<std::uint8_t> buffer(buffer_.get(), wire::kMaxFrame);
    const auto status = net::RecvPacket(fd, buffer, size, 0);
    if (status == net::RecvStatus::TimedOut)
        return false; // nothing more queued
    const auto frame =
        status == net::RecvStatus::Ok ? wire::DecodeRequest(buffer.first(size)) : std::nullopt;
    // The requests before a broken frame are answered all the same (as far as they fit), before
    // the connection goes.
    if (!frame) {
        flush(fd, std::move(replies));
        drop(fd);
        return false;
    }
    clients_.at(fd).lastUsed = ++uses_;
    if (frame->type == wire::FrameType::Subscribe) {
        // The answers before it still go to the client, which reads only broadcasts from now on.
        const bool room = subscriberCount() < kMaxSubscribers;
        if (!room || !flush(fd, std::move(replies)) || !clients_.at(fd).queued.empty()) {
            drop(fd);
            return false;
        }
        ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
        auto node = clients_.extract(fd);
        ::shutdown(fd, SHUT_RD);
        std::lock_guard lock(mutex_);
        subscribers_.push_back(std::move(node.mapped().fd));
        return false;
    }
    WindowMessage m;
    m.message = frame->message;
    m.wParam = static_cast<WPARAM>(frame->wParam);
    m.lParam = static_cast<LPARAM>(frame->lParam);
    m.data = frame->payload;
    m.posted = frame->type == wire::FrameType::Post;
    if (wellFormed_ && !wellFormed_(m)) {
        flush(fd, std::move(replies));
        drop(fd);
        return false;
    }
    std::vector<std::uint8_t> payload;
    const LRESULT result = answer(m, payload);
    if (m.posted)
        return true;
    replies.push_back(wire::Encode(wire::FrameType::Reply, 0, result, 0, payload));
    return true;
}

LRESULT MessageWindow::answer(const WindowMessage& m,
                              std::vector<std::uint8_t>& replyPayload) const {
    switch (m.message) {
    case WM_NULL:
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(title().size());
    case WM_GETTEXT: {
        const std::string t = title();
        const auto room = m.wParam > 0 ? static_cast<std::size_t>(m.wParam - 1) : 0;
        const auto n = std::min({t.size(), room, wire::kMaxPayload});
        replyPayload.assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<LRESULT>(n);
    }
    default:
        return handler_ ? handler_(m) : 0;
    }
}

void MessageWindow::setCheck(std::function<bool(const WindowMessage&)> wellFormed) {
    wellFormed_ = std::move(wellFormed);
}

void MessageWindow::setTitle(std::string title) {
    std::lock_guard lock(mutex_);
    title_ = std::move(title);
}

std::string MessageWindow::title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

std::size_t MessageWindow::broadcastAudio(std::span<const std::uint8_t> audio) {
    const auto packet = wire::Encode(wire::FrameType::Audio, 0, 0, 0, audio);
    std::lock_guard lock(mutex_);
    std::size_t reached = 0;
    for (auto it = subscribers_.begin(); it != subscribers_.end();) {
        const ssize_t n =
            ::send(it->get(), packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(packet.size())) {
            ++reached;
            ++it;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            ++it; // a slow reader misses this buffer
        } else {
            it = subscribers_.erase(it);
        }
    }
    return reached;
}

std::size_t MessageWindow::subscriberCount() const {
    std::lock_guard lock(mutex_);
    return subscribers_.size();
}

} // namespace kj::win
