// A lying window that the jukebox's client side talks to: a socket server of the test speaking
// the wire format, answering with what it is told to. Whatever it says, the client calls return
// safe values and write nothing outside the buffers they are given.
#include "jukebox/winamp/WinAMPFE.h"
#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/Socket.h"
#include "platform/messages/WindowMessages.h"
#include "platform/messages/WireFormat.h"
#include "tests/support/TempTree.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kj;
using Packet = std::vector<std::uint8_t>;
using Packets = std::vector<Packet>;

namespace {

// The socket path comes from this class name through WindowSocketPath, and each test locates the
// liar by passing the same name to FindWindowA.
constexpr const char* kClass = "Liar v1.x";
// Each window a handle of its own, as real windows have: the client keeps the windows it found
// by handle.
std::int64_t NextHandle() {
    // Shared by every LyingWindow of the run, so successive fixtures get 0x1234, 0x1235 and so on,
    // and a handle the client kept from an earlier window never matches a new one.
    static std::int64_t next = 0x1234;
    return next++;
}

// The result travels in wParam, the third argument of Encode, and the message field stays 0.
Packet Reply(std::int64_t result, std::string_view payload = {}) {
    return wire::Encode(wire::FrameType::Reply, 0, result, 0,
                        {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
}

// `packet` with the 32-bit header field at `offset` replaced.
Packet Patched(Packet packet, std::size_t offset, std::uint32_t value, std::size_t size = 4) {
    // Copies the first `size` bytes of `value`, so size 2 overwrites a 16-bit field: version at
    // offset 4 or type at 6. Offset 0 is magic and 12 is the length.
    std::memcpy(packet.data() + offset, &value, size);
    return packet;
}

// A window of class kClass in a private runtime folder that answers each request (the frame as
// decoded, nothing for a broken one) with the packets `answer` gives; no packet at all leaves the
// request unanswered. A new connection gets the packets of `hello`.
class LyingWindow {
public:
    // Gives each fixture its own runtime folder and socket, then starts the thread that serves it.
    LyingWindow() {
        // mkdtemp rewrites the X's in place, so the template has to be a writable array, not a
        // literal.
        char tmpl[] = "/tmp/kj-liar-XXXXXX";
        runtime_ = ::mkdtemp(tmpl);
        ::chmod(runtime_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        const std::string path = net::WindowSocketPath(net::RuntimeFolder(), kClass);
        // SOCK_SEQPACKET keeps packet boundaries: each recv in run() yields one request, and each
        // send is one frame.
        listener_.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // A fixture without a listener could serve no test, so any failure here ends the process.
        if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_.get(), 16) != 0)
            std::abort();
        // Stop signal: the destructor's write makes it readable, which wakes the poll in run()
        // even with no client traffic.
        stop_.reset(::eventfd(0, EFD_CLOEXEC));
        // Started last, after the listener and the eventfd exist. thread_ is declared after every
        // member run() touches, so all of them are already built.
        thread_ = std::thread([this] { run(); });
    }
    // Signals, joins, and only then removes the folder, so the thread never polls a socket whose
    // file is gone. remove_all gets an error_code and so never throws here.
    ~LyingWindow() {
        const std::uint64_t one = 1;
        // The write's result is kept only to silence an unused-result warning.
        [[maybe_unused]] auto n = ::write(stop_.get(), &one, sizeof one);
        thread_.join();
        std::error_code ec;
        std::filesystem::remove_all(runtime_, ec);
    }

    // The same number the default greeting sends, so a test can check that FindWindowA found this
    // liar.
    win::HWND handle() const { return win::HWND(handle_); }
    void hello(std::function<Packets()> f) {
        // run() calls hello_ under this lock, so a swap never lands in the middle of greeting a
        // connection.
        std::lock_guard lock(mutex_);
        hello_ = std::move(f);
    }
    // `f` may still be called for requests of a connection the client has left: it owns what
    // it uses.
    void answer(std::function<Packets(const std::optional<wire::Frame>&)> f) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(f);
    }
    // Answers every request truthfully: WM_NULL with 0, anything else with `value`.
    void honest(std::int64_t value) {
        // A request that failed to decode (empty optional) also gets `value`; only a decoded
        // WM_NULL gets 0.
        answer([value](const std::optional<wire::Frame>& f) {
            return Packets{Reply(f && f->message == win::WM_NULL ? 0 : value)};
        });
    }

private:
    // Rebuilds the poll set each pass: index 0 is the stop eventfd, 1 the listener, and 2 onward
    // the clients in accept order.
    void run() {
        std::vector<net::UniqueFd> clients;
        for (;;) {
            std::vector<pollfd> fds = {{stop_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
            for (const auto& c : clients)
                fds.push_back({c.get(), POLLIN, 0});
            // A timeout of -1 waits without limit. The thread ends on a stop signal or on any poll
            // failure.
            if (::poll(fds.data(), fds.size(), -1) <= 0 || fds[0].revents)
                return;
            // Held for the whole pass, so a test's answer() or hello() waits until the current
            // requests have been answered with the old function.
            std::lock_guard lock(mutex_);
            if (fds[1].revents) {
                net::UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
                // An empty list from hello_ greets with nothing, which is how "no greeting" is
                // made.
                for (const Packet& p : hello_())
                    ::send(fd.get(), p.data(), p.size(), MSG_NOSIGNAL);
                clients.push_back(std::move(fd));
            }
            // Walks fds rather than clients, so erasing a client below leaves the remaining
            // indices valid.
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                Packet request(wire::kMaxFrame);
                const ssize_t n = ::recv(fds[i].fd, request.data(), request.size(), 0);
                // 0 means the client hung up and a negative value is an error. Either way it
                // leaves clients and is no longer polled.
                if (n <= 0) {
                    std::erase_if(clients,
                                  [&](const net::UniqueFd& c) { return c.get() == fds[i].fd; });
                    continue;
                }
                request.resize(std::size_t(n));
                // Broken requests still reach answer_, as an empty optional. Every packet it
                // returns goes out as one message, so two packets are two replies to one request.
                for (const Packet& p : answer_(wire::Decode(request)))
                    ::send(fds[i].fd, p.data(), p.size(), MSG_NOSIGNAL);
            }
        }
    }

    // Fixed at construction, so the greeting and handle() always agree.
    const std::int64_t handle_ = NextHandle();
    std::string runtime_;
    net::UniqueFd listener_, stop_;
    std::mutex mutex_;
    std::function<Packets()> hello_ = [this] {
        return Packets{wire::Encode(wire::FrameType::Hello, 0, handle_, 0)};
    };
    // Until a test says otherwise, every request is answered with result 0 and no payload.
    std::function<Packets(const std::optional<wire::Frame>&)> answer_ =
        [](const std::optional<wire::Frame>&) { return Packets{Reply(0)}; };
    std::thread thread_;
};

class LyingWindowTest : public ::testing::Test {
protected:
    // Long enough for a loaded machine, short enough for the lies that never answer.
    void SetUp() override { win::SetMessageTimeout(1000); }
    // Sets the client's message timeout back to 2000 ms for whatever runs next.
    void TearDown() override { win::SetMessageTimeout(2000); }
    LyingWindow liar;
};

// Replies that break the wire format, each in place of the answer to a Send.
std::vector<std::pair<const char*, Packets>> BrokenReplies() {
    // A 37-byte packet: a 32-byte header plus "title". Length 6 claims one byte more than follows,
    // and 4 one byte less.
    const Packet good = Reply(77, "title");
    using T = wire::FrameType;
    std::vector<std::pair<const char*, Packets>> lies = {
        {"no reply", {}},
        {"empty packet", {Packet{}}},
        {"half a header", {Packet(good.begin(), good.begin() + 16)}},
        {"header less one byte", {Packet(good.begin(), good.begin() + 31)}},
        {"length larger than the packet", {Patched(good, 12, 6)}},
        {"length smaller than the packet", {Patched(good, 12, 4)}},
        {"length 2^32-1", {Patched(good, 12, 0xFFFFFFFF)}},
        {"payload over the limit", {wire::Encode(T::Reply, 0, 77, 0, Packet(70000, 'x'))}},
        {"bad magic", {Patched(good, 0, 0x4B4A574D)}},
        {"version 2", {Patched(good, 4, 2, 2)}},
        {"type 0", {Patched(good, 6, 0, 2)}},
        {"type 7", {Patched(good, 6, 7, 2)}},
    };
    // Well-formed frames whose only lie is a type other than Reply.
    for (const T t : {T::Hello, T::Send, T::Post, T::Subscribe, T::Audio})
        lies.push_back({"a frame of another type", {wire::Encode(t, 0, 77, 0)}});
    return lies;
}

} // namespace

// After each lie the handle reads as gone, and every call on it returns zero. Once the liar
// answers honestly, the same handle is answered again.
TEST_F(LyingWindowTest, BrokenRepliesReadAsZeroAndTheNextHonestReplyIsTaken) {
    const win::HWND hwnd = win::FindWindowA(kClass);
    ASSERT_EQ(hwnd, liar.handle());
    for (const auto& [what, packets] : BrokenReplies()) {
        SCOPED_TRACE(what);
        // The init-capture copies the packets into the lambda, which may still run after this
        // iteration ends.
        liar.answer([packets = packets](const std::optional<wire::Frame>&) { return packets; });
        EXPECT_EQ(win::SendMessageA(hwnd, win::WM_USER, 0, 125), 0);
        EXPECT_FALSE(win::IsWindow(hwnd));
        // Sixteen 'z' bytes with room for 8: only text[0] may change, to the terminator, and bytes
        // 1 to 15 must stay 'z'.
        char text[16];
        std::memset(text, 'z', sizeof text);
        EXPECT_EQ(win::GetWindowTextA(hwnd, text, 8), 0);
        EXPECT_EQ(text[0], '\0');
        EXPECT_EQ(std::string(text + 1, 15), std::string(15, 'z'));
        EXPECT_EQ(win::GetWindowTextLengthA(hwnd), 0);
        EXPECT_EQ(winamp::GetWinampTitle(hwnd), "");
        liar.honest(5);
        EXPECT_EQ(win::SendMessageA(hwnd, win::WM_USER, 0, 125), 5);
    }
}

TEST_F(LyingWindowTest, TitlesOfAnyBytesAndLengthNeverOverrunTheBuffer) {
    const win::HWND hwnd = win::FindWindowA(kClass);
    ASSERT_NE(hwnd, 0u);
    std::string every;
    // Each byte value 0 to 255, then 0 to 43 again: 300 bytes.
    for (int i = 0; i < 300; ++i)
        every += char(i & 0xFF);
    const std::string titles[] = {"",
                                  std::string(1, '\0'),
                                  every.substr(0, 7),
                                  every.substr(0, 8),
                                  every,
                                  std::string(wire::kMaxPayload, '\xFF')};
    // The result field never decides the copy; only the payload and the room do.
    const std::int64_t results[] = {INT64_MIN, -1, 0, 3, INT_MAX, INT64_MAX};
    constexpr std::size_t kGuard = 64;
    for (const std::string& title : titles) {
        for (const std::int64_t result : results) {
            liar.answer([result, title](const std::optional<wire::Frame>&) {
                return Packets{Reply(result, title)};
            });
            for (const int maxCount : {-5, 0, 1, 2, 8, 256, int(wire::kMaxPayload) + 1}) {
                SCOPED_TRACE(testing::Message() << "title of " << title.size() << " bytes, result "
                                                << result << ", room " << maxCount);
                // Sixty-four guard bytes past the room. A negative room gets only the guard.
                std::vector<char> buffer(std::size_t(std::max(maxCount, 0)) + kGuard, 'z');
                const int n = win::GetWindowTextA(hwnd, buffer.data(), maxCount);
                // With no room nothing is written, not even a terminator.
                if (maxCount <= 0) {
                    EXPECT_EQ(n, 0);
                    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 'z'), long(buffer.size()));
                    continue;
                }
                ASSERT_GE(n, 0);
                ASSERT_LT(n, maxCount);
                // Example: the 300-byte title with room 256 gives 255 bytes plus a NUL at index
                // 255. The single-NUL title with room 2 gives n = 1, because length follows the
                // payload, not the first NUL.
                EXPECT_EQ(n, std::min<int>(int(title.size()), maxCount - 1));
                EXPECT_EQ(std::string(buffer.data(), std::size_t(n)),
                          title.substr(0, std::size_t(n)));
                EXPECT_EQ(buffer[std::size_t(n)], '\0');
                // Everything from index maxCount onward must still be the 64 'z' guard bytes.
                EXPECT_EQ(std::count(buffer.begin() + maxCount, buffer.end(), 'z'), long(kGuard));
            }
        }
    }
}

TEST_F(LyingWindowTest, ALyingTitleLengthStaysWithinWhatOneMessageCarries) {
    const win::HWND hwnd = win::FindWindowA(kClass);
    ASSERT_NE(hwnd, 0u);
    // Thirteen bytes long, which is why 13 is among the lengths tried.
    const std::string title = "3. Ann - Tone";
    const std::int64_t lengths[] = {INT64_MIN, INT_MIN,     -1,      0,         5,
                                    13,        INT_MAX - 1, INT_MAX, 1LL << 31, (1LL << 32) + 5,
                                    INT64_MAX};
    for (const std::int64_t length : lengths) {
        SCOPED_TRACE(length);
        liar.answer([length, title](const std::optional<wire::Frame>& f) {
            if (f && f->message == win::WM_GETTEXTLENGTH)
                return Packets{Reply(length)};
            return Packets{Reply(std::int64_t(title.size()), title)};
        });
        const int reported = win::GetWindowTextLengthA(hwnd);
        EXPECT_GE(reported, 0);
        EXPECT_LE(reported, int(wire::kMaxPayload));
        // The title is read into what the length allows, never more than the window sent.
        const std::string read = winamp::GetWinampTitle(hwnd);
        // Example: a claimed length of 5 reads "3. An". -1 reads "". INT_MAX reads the whole 13
        // bytes, since substr stops at the title's end.
        EXPECT_EQ(read, title.substr(0, std::size_t(reported)));
    }
}

TEST_F(LyingWindowTest, AGreetingThatLiesFindsNoWindow) {
    using T = wire::FrameType;
    const std::int64_t handle = liar.handle();
    const Packet hello = wire::Encode(T::Hello, 0, handle, 0);
    // Handle 2^32 cut to 32 bits would be 0, so it is refused like 0. "length that lies" claims 9
    // payload bytes where the greeting has none.
    const std::pair<const char*, Packets> lies[] = {
        {"no greeting", {}},
        {"handle 0", {wire::Encode(T::Hello, 0, 0, 0)}},
        {"handle -1", {wire::Encode(T::Hello, 0, -1, 0)}},
        {"handle 2^32", {wire::Encode(T::Hello, 0, 1LL << 32, 0)}},
        {"handle INT64_MIN", {wire::Encode(T::Hello, 0, INT64_MIN, 0)}},
        {"a reply for a greeting", {wire::Encode(T::Reply, 0, handle, 0)}},
        {"bad magic", {Patched(hello, 0, 0)}},
        {"length that lies", {Patched(hello, 12, 9)}},
        {"empty packet", {Packet{}}},
    };
    for (const auto& [what, packets] : lies) {
        SCOPED_TRACE(what);
        // Only connections accepted after this swap get the new greeting. FindWindowA has to find
        // nothing for each.
        liar.hello([packets = packets] { return packets; });
        EXPECT_EQ(win::FindWindowA(kClass), 0u);
    }
}

TEST_F(LyingWindowTest, StreamedRecordsStopAtTheFirstLie) {
    const win::HWND hwnd = win::FindWindowA(kClass);
    ASSERT_NE(hwnd, 0u);
    int round = 0;
    for (const auto& [what, packets] : BrokenReplies()) {
        SCOPED_TRACE(what);
        // Records of this round only are counted: requests of an earlier round that the window
        // still finds on a connection the client has left are not.
        const std::string path = "/music/" + std::to_string(++round) + ".mp3";
        const std::vector<std::string_view> records(10, path);
        liar.answer(
            [path, packets = packets, seen = 0](const std::optional<wire::Frame>& f) mutable {
                // Requests that failed to decode, or that carry another round's path, get no
                // answer at all.
                if (!f || std::string_view(reinterpret_cast<const char*>(f->payload.data()),
                                           f->payload.size()) != path)
                    return Packets{};
                // The first three records get result 1, and the fourth and later get the broken
                // packets, so exactly 3 count.
                return ++seen <= 3 ? Packets{Reply(1)} : packets;
            });
        EXPECT_EQ(win::SendCopyDataMany(hwnd, 1, 100, records), 3u);
    }
    // Two replies to every request: never more counted than were sent.
    const std::vector<std::string_view> records(10, "/music/a.mp3");
    // Every request gets two replies, yet the count may not exceed the 10 records sent.
    liar.answer([](const std::optional<wire::Frame>&) { return Packets{Reply(1), Reply(1)}; });
    EXPECT_LE(win::SendCopyDataMany(hwnd, 1, 100, records), records.size());
}

TEST(BusyWindow, AFullBacklogIsWaitedForUntilTheTimeOut) {
    const test::TempTree folder;
    const std::string path = folder.path("busy.sock");
    net::UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Backlog 0, so the queue fills after very few unaccepted connections.
    ASSERT_EQ(::listen(listener.get(), 0), 0);
    // Connections nobody accepts, until the listener refuses the next one.
    std::vector<net::UniqueFd> waiting;
    for (int i = 0; i < 16; ++i) {
        // Non-blocking, so a full queue shows up as an immediate EAGAIN instead of a wait.
        net::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
        waiting.push_back(std::move(fd));
    }
    // The window gets round to its queue a little later: the connect that waits gets in.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Accepting one queued connection frees a slot, which lets the waiting ConnectTo in well
        // within its 2000 ms.
        net::UniqueFd accepted(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
    const auto connected = net::ConnectTo(path, 2000);
    // The result is checked only after the accepting thread has finished.
    later.join();
    EXPECT_TRUE(connected);
}
