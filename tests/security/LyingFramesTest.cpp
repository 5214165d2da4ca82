// Frames from a peer that lies about them, over a real socket to a really started winamp.exe:
// every lying packet is a "clear the playlist" request that breaks one rule of the wire format, or
// a batch of paths of the wrong shape, so a player that took one would show it in its playlist.
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/Socket.h"
#include "platform/messages/WireFormat.h"
#include "tests/security/PlayerFixture.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/socket.h>

using namespace kj;
using namespace kj::test;

namespace {

struct Header {
    std::uint32_t magic = wire::kMagic;
    std::uint16_t version = wire::kVersion;
    std::uint16_t type = static_cast<std::uint16_t>(wire::FrameType::Send);
    std::uint32_t message = win::WM_USER;
    std::uint32_t length = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = kClear;
};
static_assert(sizeof(Header) == wire::kHeaderSize);

// A packet of `header` followed by `payload` bytes, cut to `cut` bytes when given.
std::vector<std::uint8_t> Packet(const Header& header, std::size_t payload,
                                 std::size_t cut = SIZE_MAX) {
    std::vector<std::uint8_t> p(sizeof header + payload, 'x');
    std::memcpy(p.data(), &header, sizeof header);
    p.resize(std::min(p.size(), cut));
    return p;
}

Header With(void (*change)(Header&)) {
    Header h;
    change(h);
    return h;
}

struct Lie {
    const char* what;
    std::vector<std::uint8_t> packet;
};

std::vector<Lie> Lies() {
    using T = wire::FrameType;
    const auto type = [](T t) { return static_cast<std::uint16_t>(t); };
    std::vector<Lie> lies = {
        {"empty packet", {}},
        {"one byte", Packet({}, 0, 1)},
        {"magic only", Packet({}, 0, 4)},
        {"half a header", Packet({}, 0, 16)},
        {"header less one byte", Packet({}, 0, 31)},
        {"length 10, 5 bytes follow", Packet(With([](Header& h) { h.length = 10; }), 5)},
        {"length 65536, nothing follows", Packet(With([](Header& h) { h.length = 65536; }), 0)},
        {"length 0, 10 bytes follow", Packet({}, 10)},
        {"length 5, 65536 bytes follow", Packet(With([](Header& h) { h.length = 5; }), 65536)},
        {"length 2^32-1", Packet(With([](Header& h) { h.length = 0xFFFFFFFF; }), 0)},
        {"length 2^31, 32 bytes follow",
         Packet(With([](Header& h) { h.length = 0x80000000; }), 32)},
        {"payload 65537 (over the limit)",
         Packet(With([](Header& h) { h.length = 65537; }), 65537)},
        {"payload 100000", Packet(With([](Header& h) { h.length = 100000; }), 100000)},
        {"magic 0", Packet(With([](Header& h) { h.magic = 0; }), 0)},
        {"magic byte-swapped", Packet(With([](Header& h) { h.magic = 0x4B4A574D; }), 0)},
        {"magic KJWN", Packet(With([](Header& h) { h.magic = 0x4E574A4B; }), 0)},
        {"version 0", Packet(With([](Header& h) { h.version = 0; }), 0)},
        {"version 2", Packet(With([](Header& h) { h.version = 2; }), 0)},
        {"version 0xFFFF", Packet(With([](Header& h) { h.version = 0xFFFF; }), 0)},
        {"version 0x0100 (swapped 1)", Packet(With([](Header& h) { h.version = 0x0100; }), 0)},
        {"type 0", Packet(With([](Header& h) { h.type = 0; }), 0)},
        {"type 7", Packet(With([](Header& h) { h.type = 7; }), 0)},
        {"type 0xFFFF", Packet(With([](Header& h) { h.type = 0xFFFF; }), 0)},
        {"type 0x0200 (swapped Send)", Packet(With([](Header& h) { h.type = 0x0200; }), 0)},
    };
    // Batches of paths of the wrong shape; a player that took one would hold its paths.
    using namespace std::string_literals;
    for (const std::string& batch :
         {""s, "/music/a.mp3"s, "/music/a.mp3\0/music/b.mp3"s, "/music/a.mp3\0\0/music/b.mp3\0"s,
          "\0/music/a.mp3\0"s, "\0"s}) {
        Header h;
        h.message = win::WM_COPYDATA;
        h.wParam = 1;
        h.lParam = static_cast<std::int64_t>(win::player::kAddFiles);
        h.length = static_cast<std::uint32_t>(batch.size());
        auto packet = Packet(h, 0);
        packet.insert(packet.end(), batch.begin(), batch.end());
        lies.push_back({"malformed batch of paths", packet});
    }
    for (const T t : {T::Hello, T::Reply, T::Audio}) {
        Header h;
        h.type = type(t);
        lies.push_back({"a window's frame type", Packet(h, 0)});
    }
    return lies;
}

std::string SocketPath() {
    return net::WindowSocketPath(net::RuntimeFolder(), "Winamp v1.x");
}

// A connection that has read the player's Hello.
net::UniqueFd Greeted() {
    auto fd = net::ConnectTo(SocketPath(), 2000);
    std::vector<std::uint8_t> hello;
    if (!fd || net::RecvPacket(fd.get(), hello, wire::kMaxFrame, 2000) != net::RecvStatus::Ok ||
        !wire::DecodeHello(hello))
        return {};
    return fd;
}

bool SendRaw(int fd, const std::vector<std::uint8_t>& packet) {
    return ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == ssize_t(packet.size());
}

std::size_t OpenFds(pid_t pid) {
    std::size_t n = 0;
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

} // namespace

TEST_F(RealPlayer, EveryLyingFrameDropsItsConnectionAndChangesNothing) {
    const PlayerState before = state();
    const auto good = wire::Encode(wire::FrameType::Send, win::WM_USER, 0, kClear);
    for (const Lie& lie : Lies()) {
        SCOPED_TRACE(lie.what);
        auto fd = Greeted();
        ASSERT_TRUE(fd);
        ASSERT_TRUE(SendRaw(fd.get(), lie.packet)) << std::strerror(errno);
        // Nothing after the lie is taken either: the connection is gone.
        SendRaw(fd.get(), good);
        std::vector<std::uint8_t> reply;
        EXPECT_EQ(net::RecvPacket(fd.get(), reply, wire::kMaxFrame, 2000), net::RecvStatus::Closed);
        EXPECT_EQ(state(), before);
    }
}

TEST_F(RealPlayer, AFloodOfLiesLeavesThePlayerAnsweringWithNothingLeaked) {
    const PlayerState before = state();
    const std::size_t fdsBefore = OpenFds(player.pid());
    const auto lies = Lies();
    std::size_t sent = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<net::UniqueFd> connections;
        for (const Lie& lie : lies) {
            auto fd = net::ConnectTo(SocketPath(), 2000);
            ASSERT_TRUE(fd);
            // The lie goes out before the Hello is read, several times over.
            for (int i = 0; i < 3; ++i)
                sent += SendRaw(fd.get(), lie.packet);
            connections.push_back(std::move(fd));
        }
        // A well-behaved client is answered in the middle of the flood.
        EXPECT_EQ(player.user(0, kCurrent), 1);
    }
    EXPECT_GT(sent, 40 * lies.size());
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(WaitUntil([&] { return OpenFds(player.pid()) <= fdsBefore; }, 3000))
        << OpenFds(player.pid()) << " descriptors open, " << fdsBefore << " before";
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 0), -1); // still running
}

TEST_F(RealPlayer, AClientThatNeverReadsItsRepliesHoldsUpOnlyItself) {
    auto greedy = Greeted();
    ASSERT_TRUE(greedy);
    ASSERT_TRUE(net::SetIoTimeout(greedy.get(), 1000));
    // Requests again and again, no reply read: once the unread replies fill the greedy client's
    // socket, the player keeps what does not fit for it and reads nothing more from it, so its
    // sends come to a halt (its own time-out), while the player answers the others.
    const auto ask = wire::Encode(wire::FrameType::Send, win::WM_USER, 0, kCurrent);
    int sent = 0;
    while (sent < 1000000 && ::send(greedy.get(), ask.data(), ask.size(), MSG_NOSIGNAL) > 0)
        ++sent;
    const int error = errno;
    EXPECT_GT(sent, 0);
    EXPECT_TRUE(error == EAGAIN || error == EWOULDBLOCK)
        << std::strerror(error) << " after " << sent;
    EXPECT_EQ(player.user(0, kCurrent), 1);
    EXPECT_TRUE(win::IsWindow(player.hwnd()));
    // Once it reads, its answers come, in order.
    std::vector<std::uint8_t> reply;
    ASSERT_EQ(net::RecvPacket(greedy.get(), reply, wire::kMaxFrame, 1000), net::RecvStatus::Ok);
    ASSERT_TRUE(wire::DecodeReply(reply));
    EXPECT_EQ(wire::DecodeReply(reply)->wParam, 1);
}
