#pragma once
// The window side of window messages: a process creates a MessageWindow of a class, and every
// message sent or posted to it by FindWindowA/SendMessageA/PostMessageA of the same user reaches
// its handler. The title (WM_GETTEXT, WM_GETTEXTLENGTH) and WM_NULL are answered here.
//
// Events are handled only inside dispatch(), on the caller's thread; pollFd() becomes readable
// when there is something to dispatch, so the window fits into any poll/epoll loop.
// setTitle() and broadcastAudio() may be called from any thread.
//
// No client can hold up the others: a reply that does not fit into a client's socket waits in
// that client's queue (and nothing more is read from it until the queue has gone out), the
// connections are capped (a new one makes the idlest one go), and when the process runs out of
// descriptors the listener rests a moment instead of being woken again at once.
#include "platform/messages/Socket.h"
#include "platform/messages/WindowMessages.h"

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kj::win {

struct WindowMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;                  // for WM_COPYDATA: the record's dwData
    std::span<const std::uint8_t> data; // for WM_COPYDATA: the record's bytes
    bool posted = false;                // true for PostMessageA (the result is dropped)
};

class MessageWindow {
public:
    using Handler = std::function<LRESULT(const WindowMessage&)>;

    // Creates the window of `className`. Fails (nullptr, the reason in `error`) when a window of
    // that class already exists for this user or the runtime folder is not safe.
    static std::unique_ptr<MessageWindow> Create(std::string_view className, Handler handler,
                                                 std::string* error = nullptr);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND handle() const { return handle_; }
    int pollFd() const { return epoll_.get(); }

    // Handles what is pending, waiting up to `timeoutMs` (-1: forever) for the first event.
    void dispatch(int timeoutMs = 0);

    // Also waits for `fd` in dispatch() and calls `onReady` on the dispatching thread when it is
    // readable (level-triggered: read what is there). The fd stays the caller's.
    bool watch(int fd, std::function<void()> onReady);

    // A message that `wellFormed` rejects closes its connection unanswered, as a frame that
    // breaks the wire format does: for payloads whose shape the handler relies on.
    void setCheck(std::function<bool(const WindowMessage&)> wellFormed);

    void setTitle(std::string title);
    std::string title() const;

    // Sends one Audio frame to every output-monitor subscriber without blocking; a subscriber
    // that cannot take it now misses this buffer. Returns the number of subscribers reached.
    std::size_t broadcastAudio(std::span<const std::uint8_t> audio);
    std::size_t subscriberCount() const;

    // Connections served at most; subscribers of the output monitor at most.
    static constexpr std::size_t kMaxClients = 64;
    static constexpr std::size_t kMaxSubscribers = 8;
    // How long the listener rests when no descriptor is left for a new connection.
    static constexpr int kBackoffMs = 100;

private:
    using Packets = std::vector<std::vector<std::uint8_t>>;
    struct Client {
        net::UniqueFd fd;
        Packets queued;             // replies waiting for room in the client's socket
        std::uint64_t lastUsed = 0; // when it was accepted or last sent a request (uses_)
    };

    MessageWindow() = default;
    void accept();
    void restListener();
    void wakeListener();
    void evictIdlest();
    void serve(int fd);
    // Serves one request, its reply (if any) added to `replies`; false when nothing more is to be
    // read from `fd` now.
    bool serveOne(int fd, Packets& replies);
    // Sends what the client's queue and `replies` hold without waiting; what does not fit stays
    // queued, and the client is read again only once its queue is empty. False when the client
    // is to be dropped.
    bool flush(int fd, Packets&& replies = {});
    void drop(int fd);
    LRESULT answer(const WindowMessage& m, std::vector<std::uint8_t>& replyPayload) const;

    HWND handle_ = 0;
    Handler handler_;
    std::function<bool(const WindowMessage&)> wellFormed_;
    std::string className_;
    std::string socketPath_;
    net::UniqueFd lock_;
    net::UniqueFd listener_;
    net::UniqueFd epoll_;
    net::UniqueFd backoff_; // a timer that wakes the resting listener
    std::unordered_map<int, Client> clients_;
    std::uint64_t uses_ = 0; // counts accepts and requests: the order of the clients' last use
    std::unordered_map<int, std::function<void()>> watched_;
    std::unique_ptr<std::uint8_t[]> buffer_;

    mutable std::mutex mutex_; // guards title_ and subscribers_
    std::string title_;
    std::vector<net::UniqueFd> subscribers_;
};

} // namespace kj::win
