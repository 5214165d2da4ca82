// The message layer end to end inside one test process: a MessageWindow dispatched on its own
// thread and the Win32-shaped calls against it, over real sockets in a private runtime folder.
#include "platform/messages/WindowMessages.h"

#include "platform/capture/OutputMonitor.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/Socket.h"
#include "platform/messages/WireFormat.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kj;
using namespace kj::win;
namespace fs = std::filesystem;

namespace {

// A private XDG_RUNTIME_DIR for one test.
class RuntimeDir {
public:
    RuntimeDir() {
        char tmpl[] = "/tmp/kj-msg-XXXXXX";
        path_ = ::mkdtemp(tmpl);
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~RuntimeDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A window whose messages are dispatched on a thread of its own until it is destroyed.
class Window {
public:
    explicit Window(std::string className, MessageWindow::Handler handler = {}) {
        window_ = MessageWindow::Create(className, std::move(handler), &error_);
        if (window_)
            thread_ = std::thread([this] {
                while (!stop_)
                    window_->dispatch(20);
            });
    }
    ~Window() { close(); }
    void close() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        window_.reset();
    }
    MessageWindow* operator->() { return window_.get(); }
    explicit operator bool() const { return window_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<MessageWindow> window_;
    std::string error_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

net::UniqueFd RawConnect(const std::string& className) {
    const auto path = net::WindowSocketPath(net::RuntimeFolder(), className);
    return net::ConnectTo(path, 1000);
}

// True when the window closes the connection (after its Hello) within a second.
bool ClosedByWindow(int fd) {
    std::vector<std::uint8_t> packet;
    for (int i = 0; i < 3; ++i) {
        const auto status = net::RecvPacket(fd, packet, wire::kMaxFrame, 1000);
        if (status == net::RecvStatus::Closed)
            return true;
        if (status != net::RecvStatus::Ok)
            return false;
    }
    return false;
}

} // namespace

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override { SetMessageTimeout(2000); }
    RuntimeDir dir;
};

TEST_F(WindowMessages, SendPostAndCopyDataReachTheHandler) {
    std::atomic<int> posted{0};
    std::string copied;
    std::uintptr_t copiedTag = 0;
    Window w("Test v1", [&](const WindowMessage& m) -> LRESULT {
        if (m.message == WM_COPYDATA) {
            copied.assign(m.data.begin(), m.data.end());
            copiedTag = static_cast<std::uintptr_t>(m.lParam);
            return 7;
        }
        if (m.posted)
            ++posted;
        return static_cast<LRESULT>(m.wParam) * 1000 + m.lParam;
    });
    ASSERT_TRUE(w) << w.error();
    w->setTitle("1. Ann - Tone");

    const HWND h = FindWindowA("Test v1", nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(h, w->handle());
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(SendMessageA(h, WM_USER, 3, 104), 3104);
    EXPECT_EQ(SendMessageA(h, WM_USER, static_cast<WPARAM>(-1), 0), -1000);

    const char path[] = "/music/a b.mp3";
    COPYDATASTRUCT cds;
    cds.dwData = 100;
    cds.cbData = sizeof path;
    cds.lpData = path;
    EXPECT_EQ(SendMessageA(h, WM_COPYDATA, 1, reinterpret_cast<LPARAM>(&cds)), 7);
    EXPECT_EQ(copied, std::string(path, sizeof path));
    EXPECT_EQ(copiedTag, 100u);

    EXPECT_TRUE(PostMessageA(h, WM_USER, 0, 1));
    EXPECT_EQ(SendMessageA(h, WM_NULL, 0, 0), 0); // the post was handled before this reply
    EXPECT_EQ(posted.load(), 1);

    EXPECT_EQ(GetWindowTextLengthA(h), 13);
    char title[64];
    EXPECT_EQ(GetWindowTextA(h, title, sizeof title), 13);
    EXPECT_STREQ(title, "1. Ann - Tone");
    char small[5];
    EXPECT_EQ(GetWindowTextA(h, small, sizeof small), 4);
    EXPECT_STREQ(small, "1. A");
}

// Records streamed without a wait per reply arrive whole and in order, interleaved with a second
// client's requests; one too large for a frame is passed over; a window gone takes none.
TEST_F(WindowMessages, StreamedCopyDataArrivesInOrder) {
    std::vector<std::string> got;
    std::atomic<int> others{0};
    Window w("Test v1", [&](const WindowMessage& m) -> LRESULT {
        if (m.message == WM_COPYDATA && m.lParam == 100)
            got.emplace_back(m.data.begin(), m.data.end());
        else
            ++others;
        return 1;
    });
    ASSERT_TRUE(w) << w.error();
    const HWND h = FindWindowA("Test v1", nullptr);
    ASSERT_NE(h, 0u);

    std::vector<std::string> records;
    for (int i = 0; i < 5000; ++i)
        records.push_back("/music/song " + std::to_string(i) + std::string(i % 300, 'x') + '\0');
    records[1234] = std::string(wire::kMaxPayload + 1, 'y');
    std::vector<std::string_view> views(records.begin(), records.end());

    std::atomic<bool> done{false};
    std::thread other([&] {
        // A second connection of this process to the same window, as another program's would be.
        net::UniqueFd fd = RawConnect("Test v1");
        std::vector<std::uint8_t> packet;
        net::RecvPacket(fd.get(), packet, wire::kMaxFrame, 1000); // Hello
        while (!done) {
            const auto ping = wire::Encode(wire::FrameType::Send, WM_USER, 0, 104, {});
            if (!net::SendPacket(fd.get(), ping, 1000) ||
                net::RecvPacket(fd.get(), packet, wire::kMaxFrame, 1000) != net::RecvStatus::Ok)
                break;
        }
    });
    EXPECT_EQ(SendCopyDataMany(h, 1, 100, views), records.size());
    done = true;
    other.join();
    records.erase(records.begin() + 1234);
    EXPECT_EQ(got, records);
    EXPECT_GT(others.load(), 0);

    EXPECT_EQ(SendCopyDataMany(h, 1, 100, {}), 0u);
    w.close();
    EXPECT_EQ(SendCopyDataMany(h, 1, 100, views), 0u);
}

TEST_F(WindowMessages, NoWindowMeansZeroEverywhere) {
    EXPECT_EQ(FindWindowA("Nobody", nullptr), 0u);
    EXPECT_FALSE(IsWindow(0));
    EXPECT_FALSE(IsWindow(12345));
    EXPECT_EQ(SendMessageA(12345, WM_USER, 0, 104), 0);
    EXPECT_FALSE(PostMessageA(12345, WM_CLOSE, 0, 0));
    char title[8] = "x";
    EXPECT_EQ(GetWindowTextA(12345, title, sizeof title), 0);
    EXPECT_STREQ(title, "");
}

TEST_F(WindowMessages, AHandleDiesWithItsWindowAndIsNotReusedByTheNextOne) {
    auto first = std::make_unique<Window>("Test v1");
    ASSERT_TRUE(*first);
    const HWND h = FindWindowA("Test v1", nullptr);
    ASSERT_TRUE(IsWindow(h));
    EXPECT_TRUE(WindowExists(h));
    first->close();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(WindowExists(h));
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 104), 0);

    Window second("Test v1");
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(IsWindow(h)); // same class, another window
    EXPECT_FALSE(WindowExists(h));
    const HWND h2 = FindWindowA("Test v1", nullptr);
    EXPECT_NE(h2, 0u);
    EXPECT_NE(h2, h);
    EXPECT_TRUE(IsWindow(h2));
    EXPECT_TRUE(WindowExists(h2));
}

TEST_F(WindowMessages, ASecondWindowOfTheSameClassIsRefused) {
    Window first("Test v1");
    ASSERT_TRUE(first);
    std::string error;
    EXPECT_EQ(MessageWindow::Create("Test v1", {}, &error), nullptr);
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_TRUE(IsWindow(FindWindowA("Test v1", nullptr)));
    Window other("Other class");
    EXPECT_TRUE(other) << other.error();
}

TEST_F(WindowMessages, AWindowThatDoesNotAnswerCountsAsGoneForThatCall) {
    Window w("Slow", [](const WindowMessage& m) -> LRESULT {
        if (m.lParam == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return 5;
    });
    ASSERT_TRUE(w);
    const HWND h = FindWindowA("Slow", nullptr);
    ASSERT_NE(h, 0u);
    SetMessageTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(WindowExists(h)) << "silent, but not gone: its owner still holds the class";
    SetMessageTimeout(2000);
    // The late reply is not mistaken for the answer to the next message.
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 2), 5);
}

// Clients that send and never read their replies (their sockets full) hold up no one else: a
// client that reads its answers is answered within its time-out all the same.
TEST_F(WindowMessages, ClientsThatNeverReadHoldUpNoOne) {
    Window w("Busy", [](const WindowMessage& m) -> LRESULT { return m.lParam + 1; });
    ASSERT_TRUE(w);
    w->setTitle(std::string(60000, 't')); // a few replies fill a socket that is not read
    std::vector<net::UniqueFd> stalled;
    const auto ask = wire::Encode(wire::FrameType::Send, WM_GETTEXT, 65537, 0);
    for (int i = 0; i < 20; ++i) {
        stalled.push_back(RawConnect("Busy"));
        ASSERT_TRUE(stalled.back());
        for (int n = 0; n < 40 && net::SendPacket(stalled.back().get(), ask, 0); ++n) {
        }
    }
    const HWND h = FindWindowA("Busy", nullptr);
    ASSERT_NE(h, 0u);
    SetMessageTimeout(1000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, i), i + 1) << "exchange " << i;
    // The stalled ones get their answers once they read.
    std::vector<std::uint8_t> packet;
    EXPECT_EQ(net::RecvPacket(stalled.front().get(), packet, wire::kMaxFrame, 1000),
              net::RecvStatus::Ok); // the Hello
    EXPECT_EQ(net::RecvPacket(stalled.front().get(), packet, wire::kMaxFrame, 1000),
              net::RecvStatus::Ok);
    ASSERT_TRUE(wire::DecodeReply(packet));
    EXPECT_EQ(wire::DecodeReply(packet)->payload.size(), 60000u);
}

// Connections beyond the cap make the idlest ones go: a client in use is still answered.
TEST_F(WindowMessages, HeldConnectionsMakeRoomForOnesInUse) {
    Window w("Held", [](const WindowMessage&) -> LRESULT { return 9; });
    ASSERT_TRUE(w);
    const HWND h = FindWindowA("Held", nullptr);
    ASSERT_EQ(SendMessageA(h, WM_USER, 0, 0), 9);
    std::vector<net::UniqueFd> held;
    for (std::size_t i = 0; i < MessageWindow::kMaxClients + 20; ++i) {
        held.push_back(RawConnect("Held"));
        if (i % 16 == 0) { // the client in use goes on asking
            ASSERT_EQ(SendMessageA(h, WM_USER, 0, 0), 9) << i;
        }
    }
    EXPECT_EQ(SendMessageA(h, WM_USER, 0, 0), 9);
    EXPECT_TRUE(ClosedByWindow(held.front().get())) << "the idlest went";
}

// Messages sent together are answered in order with their bytes; any that goes unanswered makes
// the whole exchange fail, and its late reply is not taken for a later answer.
TEST_F(WindowMessages, MessagesSentTogetherAreAnsweredInOrder) {
    std::atomic<int> handled{0};
    Window w("Batch", [&](const WindowMessage& m) -> LRESULT {
        ++handled;
        if (m.lParam == 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return static_cast<LRESULT>(m.wParam) * 10 + m.lParam;
    });
    ASSERT_TRUE(w);
    w->setTitle("7. Bo - Drum");
    const HWND h = FindWindowA("Batch", nullptr);
    ASSERT_NE(h, 0u);

    const Message three[] = {{WM_USER, 1, 2}, {WM_GETTEXT, 64, 0}, {WM_USER, 4, 5}};
    const auto replies = SendMessages(h, three);
    ASSERT_TRUE(replies);
    ASSERT_EQ(replies->size(), 3u);
    EXPECT_EQ((*replies)[0].result, 12);
    EXPECT_EQ((*replies)[1].bytes, "7. Bo - Drum");
    EXPECT_EQ((*replies)[2].result, 45);
    EXPECT_EQ(handled.load(), 2) << "the title is the window's own answer";

    EXPECT_FALSE(SendMessages(12345, three)) << "no window";
    const Message copy[] = {{WM_COPYDATA, 0, 0}};
    EXPECT_FALSE(SendMessages(h, copy)) << "WM_COPYDATA needs its record";

    SetMessageTimeout(200);
    const Message slow[] = {{WM_USER, 0, 1}, {WM_USER, 0, 99}, {WM_USER, 0, 3}};
    EXPECT_FALSE(SendMessages(h, slow));
    SetMessageTimeout(2000);
    const Message after[] = {{WM_USER, 2, 0}};
    const auto next = SendMessages(h, after);
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[0].result, 20) << "the late replies are not mistaken for this one";
}

TEST_F(WindowMessages, BrokenFramesCloseOnlyTheirConnection) {
    Window w("Test v1", [](const WindowMessage&) -> LRESULT { return 9; });
    ASSERT_TRUE(w);
    const HWND h = FindWindowA("Test v1", nullptr);

    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back({1, 2, 3}); // garbage
    auto wrongLength = wire::Encode(wire::FrameType::Send, WM_USER, 0, 104);
    wrongLength[12] = 40; // claims a payload
    bad.push_back(wrongLength);
    bad.push_back(wire::Encode(wire::FrameType::Reply, 0, 0, 0));  // a window's frame
    std::vector<std::uint8_t> oversized(wire::kMaxFrame + 100, 0); // above the bound
    const auto header = wire::Encode(wire::FrameType::Send, WM_USER, 0, 104);
    std::copy(header.begin(), header.end(), oversized.begin());
    bad.push_back(oversized);

    for (const auto& packet : bad) {
        auto fd = RawConnect("Test v1");
        ASSERT_TRUE(fd);
        ASSERT_EQ(::send(fd.get(), packet.data(), packet.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(packet.size()));
        EXPECT_TRUE(ClosedByWindow(fd.get())) << "packet of " << packet.size() << " bytes";
        EXPECT_EQ(SendMessageA(h, WM_USER, 0, 104), 9); // the window runs on
    }
    // A request sent just before a broken frame is answered before the connection closes.
    auto fd = RawConnect("Test v1");
    ASSERT_TRUE(fd);
    const auto request = wire::Encode(wire::FrameType::Send, WM_USER, 0, 104);
    for (const auto& packet : {request, bad.front()})
        ASSERT_EQ(::send(fd.get(), packet.data(), packet.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(packet.size()));
    std::vector<std::uint8_t> packet;
    std::optional<wire::Frame> reply;
    for (int i = 0; i < 2 && !reply; ++i) // the Hello comes first
        if (net::RecvPacket(fd.get(), packet, wire::kMaxFrame, 1000) == net::RecvStatus::Ok)
            reply = wire::DecodeReply(packet);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->wParam, 9);
    EXPECT_TRUE(ClosedByWindow(fd.get()));

    // A payload above the bound is not even sent by the client side.
    std::vector<std::uint8_t> big(wire::kMaxPayload + 1, 'x');
    EXPECT_EQ(SendCopyData(h, 1, 100, big), 0);
    EXPECT_TRUE(IsWindow(h));
}

TEST_F(WindowMessages, RuntimeFolderMustBePrivate) {
    std::string error;
    const auto folder = net::RuntimeFolder(&error);
    ASSERT_FALSE(folder.empty()) << error;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(net::RuntimeFolder(&error).empty());
    EXPECT_EQ(MessageWindow::Create("Test v1", {}, &error), nullptr);
    EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
    ::chmod(folder.c_str(), 0700);

    fs::remove(folder);
    fs::create_directory_symlink("/tmp", folder);
    EXPECT_TRUE(net::RuntimeFolder(&error).empty());
    fs::remove(folder);
    EXPECT_FALSE(net::RuntimeFolder(&error).empty());
}

TEST(WindowClassNames, AreEncodedIntoOneSafeFileName) {
    EXPECT_EQ(net::EncodeClassName("Winamp v1.x"), "Winamp%20v1.x");
    EXPECT_EQ(net::EncodeClassName("../x/y"), "%2E.%2Fx%2Fy");
    EXPECT_EQ(net::EncodeClassName(".hidden"), "%2Ehidden");
}

// Connections of another user: both ends check the peer's uid. Needs root to become "nobody".
TEST_F(WindowMessages, AnotherUsersPeerIsRefusedOnBothEnds) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);

    // Window side: a client running as nobody gets no Hello, just a closed connection.
    Window w("Test v1", [](const WindowMessage&) -> LRESULT { return 1; });
    ASSERT_TRUE(w);
    const auto folder = net::RuntimeFolder();
    const auto sock = net::WindowSocketPath(folder, "Test v1");
    // Let nobody reach the socket file, so only the uid check stands in the way.
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(folder.c_str(), 0711);
    ::chmod(sock.c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        net::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock.c_str());
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(4);
        std::uint8_t buf[256];
        timeval tv{2, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        ::_exit(n == 0 ? 0 : 5); // 0: closed without a Hello
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0700);
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: setuid failed, 4: no connect, 5: got an answer";
    EXPECT_TRUE(IsWindow(FindWindowA("Test v1", nullptr)));

    // Client side: a listener run by nobody is not taken for a window of ours.
    char tmpl[] = "/tmp/kj-nobody-XXXXXX";
    const std::string other = ::mkdtemp(tmpl);
    ::chmod(other.c_str(), 0755);
    ASSERT_EQ(::chown(other.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const std::string otherSock = other + "/peer.sock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(3);
        net::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", otherSock.c_str());
        ::umask(0);
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd.get(), 4) != 0)
            ::_exit(4);
        [[maybe_unused]] auto w1 = ::write(ready[1], "r", 1);
        ::sleep(3);
        ::_exit(0);
    }
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1) << "the peer run as nobody did not start";
    std::string error;
    const auto fd = net::ConnectTo(otherSock, 1000, &error);
    EXPECT_FALSE(fd);
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
    ::kill(server, SIGKILL);
    ::waitpid(server, &status, 0);
    ::close(ready[0]);
    fs::remove_all(other);
}

TEST_F(WindowMessages, OutputMonitorReceivesBroadcastBuffers) {
    Window w("Test v1");
    ASSERT_TRUE(w);
    capture::OutputMonitor monitor;
    ASSERT_TRUE(monitor.open("Test v1"));
    std::array<std::uint8_t, 512> buffer{};
    EXPECT_EQ(monitor.read(buffer, 100), capture::OutputMonitor::Read::TimedOut);
    // The subscription is taken on the window's thread: wait until it is there.
    for (int i = 0; i < 100 && w->subscriberCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::array<std::uint8_t, 512> sent{};
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(w->broadcastAudio(sent), 1u);
    ASSERT_EQ(monitor.read(buffer, 1000), capture::OutputMonitor::Read::Filled);
    EXPECT_EQ(buffer, sent);
    w.close();
    EXPECT_EQ(monitor.read(buffer, 1000), capture::OutputMonitor::Read::Closed);
    EXPECT_FALSE(monitor.isOpen());
    EXPECT_FALSE(monitor.open("Test v1"));
}
