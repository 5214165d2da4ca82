// Numbers outside every range, sent to a really started winamp.exe: every row of the message
// table with its parameters at the ends of the 64-bit range and at the edges of the 32-bit one.
// The player keeps running, answers within each reply's range, takes an index or a volume only
// where it means one, and writes files that read back whole.
#include "jukebox/library/PlaylistFile.h"
#include "platform/capture/OutputMonitor.h"
#include "platform/profile/Profile.h"
#include "tests/security/PlayerFixture.h"

#include <array>
#include <climits>

using namespace kj;
using namespace kj::test;

namespace {

constexpr std::int64_t k31 = 1LL << 31, k32 = 1LL << 32;
constexpr std::array<std::int64_t, 21> kValues = {
    INT64_MIN, INT64_MIN + 1, -k32, -k31 - 1, -k31, -256,    -1,  0,       1,       2,
    3,         255,           256,  k31 - 1,  k31,  k32 - 1, k32, k32 + 1, k32 + 2, (1LL << 53) + 1,
    INT64_MAX};

constexpr win::WPARAM kPrev = 40044, kPlay = 40045, kPause = 40046, kNext = 40048, kRepeat = 40022,
                      kVolUp = 40058, kVolDown = 40059, kLast = 40158, kPlayCurrent = 100;
constexpr std::array<win::WPARAM, 9> kCommands = {kPrev,  kPlay,    kPause, kNext,       kRepeat,
                                                  kVolUp, kVolDown, kLast,  kPlayCurrent};

win::LRESULT User(const PlayerProcess& p, std::int64_t w, std::int64_t l) {
    return win::SendMessageA(p.hwnd(), win::WM_USER, static_cast<win::WPARAM>(w), l);
}

win::LRESULT Command(const PlayerProcess& p, std::int64_t id, std::int64_t l = 0) {
    return win::SendMessageA(p.hwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(id), l);
}

class Numbers : public RealPlayer {
protected:
    // The player answers and its current entry lies in the list.
    void expectSane() {
        const auto current = player.user(0, kCurrent);
        EXPECT_TRUE(current >= 0 && current < 3) << current;
        const auto s = player.user(0, kState);
        EXPECT_TRUE(s == 0 || s == 1 || s == 3) << s;
    }
};

// Buffers of the output monitor: the loudest sample of a few buffers once the queue has played.
int Level(capture::OutputMonitor& monitor) {
    std::array<std::uint8_t, 512> b{};
    int peak = 0;
    for (int i = 0; i < 22; ++i) {
        if (monitor.read(b, 1000) != capture::OutputMonitor::Read::Filled)
            return -1;
        if (i >= 16)
            for (std::size_t k = 0; k < b.size(); k += 2)
                peak = std::max(peak, std::abs(int(b[k]) - 128));
    }
    return peak;
}

} // namespace

TEST_F(Numbers, UserMessagesAnswerWithinTheirRangesAndTakeOnlyIndicesOfTheList) {
    const PlayerState before = state();
    for (const std::int64_t w : kValues) {
        SCOPED_TRACE("wParam " + std::to_string(w));
        const bool inList = w >= 0 && w < 3;

        EXPECT_EQ(User(player, w, kCurrent), 1);
        EXPECT_EQ(User(player, w, kWrite), 1);
        EXPECT_EQ(ReadFile(player.file("winamp.m3u")), before.playlist);
        const auto s = User(player, w, kState);
        EXPECT_TRUE(s == 0 || s == 1 || s == 3) << s;
        const auto position = User(player, w, kPosition);
        EXPECT_TRUE(w == 0 || w == 1 ? position >= 0 : position == 0) << position;
        const auto info = User(player, w, kInfo);
        EXPECT_TRUE(inList ? info >= 0 : info == 0) << info;
        EXPECT_EQ(User(player, w, kVolume), 0);

        EXPECT_EQ(User(player, w, kSetCurrent), 0);
        EXPECT_EQ(player.user(0, kCurrent), inList ? w : 1);
        player.user(1, kSetCurrent);

        EXPECT_EQ(User(player, w, kClear), 0);
        EXPECT_EQ(player.user(0, kCurrent), 0);
        player.user(0, kWrite);
        EXPECT_EQ(ReadFile(player.file("winamp.m3u")), "#EXTM3U\n");
        load();
        expectSane();
    }
    EXPECT_EQ(state(), before);
}

TEST_F(Numbers, NumbersThatAreNoCommandChangeNothing) {
    const PlayerState before = state();
    for (const std::int64_t v : kValues) {
        SCOPED_TRACE(std::to_string(v));
        EXPECT_EQ(User(player, 1, v), 0); // as the command of WM_USER
        EXPECT_EQ(Command(player, v), 0); // as the id of WM_COMMAND
    }
    // The ids of the table with bits above 32 set, or their negatives, are other numbers.
    for (const win::WPARAM id : kCommands) {
        SCOPED_TRACE(id);
        const auto i = static_cast<std::int64_t>(id);
        for (const std::int64_t other : {i + k32, i - k32, i | INT64_MIN, -i, i + k31})
            EXPECT_EQ(Command(player, other), 0);
        EXPECT_EQ(User(player, 0, static_cast<std::int64_t>(kCurrent) + k32), 0);
    }
    for (const win::UINT message : {0xFFFFFFFFu, 0x80000400u, win::WM_USER + 0x10000u, 0x7FFFu})
        EXPECT_EQ(win::SendMessageA(player.hwnd(), message, 1, kClear), 0);
    EXPECT_EQ(state(), before);
}

TEST_F(Numbers, CommandsIgnoreTheirLParam) {
    for (const win::WPARAM id : kCommands) {
        SCOPED_TRACE(id);
        load();
        EXPECT_EQ(Command(player, static_cast<std::int64_t>(id)), 0);
        const auto expected = player.user(0, kCurrent);
        for (const std::int64_t l : kValues) {
            load();
            EXPECT_EQ(Command(player, static_cast<std::int64_t>(id), l), 0);
            EXPECT_EQ(player.user(0, kCurrent), expected) << "lParam " << l;
            expectSane();
        }
    }
}

TEST_F(Numbers, OnlyRecordNumber100AddsAFileWhateverTheWParam) {
    const PlayerState before = state();
    const auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.c_str()), s.size() + 1);
    };
    for (const std::int64_t d : kValues)
        EXPECT_EQ(
            win::SendCopyData(player.hwnd(), 1, static_cast<std::uintptr_t>(d), bytes(media->wav)),
            0)
            << "dwData " << d;
    for (const std::int64_t d : {100 + k32, 100 - k32, 100 | INT64_MIN, 100 + k31})
        EXPECT_EQ(
            win::SendCopyData(player.hwnd(), 1, static_cast<std::uintptr_t>(d), bytes(media->wav)),
            0)
            << "dwData " << d;
    EXPECT_EQ(state(), before);

    // wParam names the sender's window on the original platform: any value is taken.
    for (const std::int64_t w : kValues)
        EXPECT_EQ(
            win::SendCopyData(player.hwnd(), static_cast<win::WPARAM>(w), 100, bytes(media->wav)),
            1)
            << "wParam " << w;
    std::vector<std::string> list;
    player.user(0, kWrite);
    library::GetM3UFile(player.file("winamp.m3u"), list);
    ASSERT_EQ(list.size(), 3 + kValues.size());
    EXPECT_EQ(list.back(), media->wav);
}

TEST_F(Numbers, TheVolumeStaysOnItsScale) {
    capture::OutputMonitor monitor;
    ASSERT_TRUE(monitor.open());
    player.user(0, kClear);
    player.add(media->tone);
    player.command(kRepeat); // one song, looping for as long as this takes
    player.command(kPlay);
    const int full = Level(monitor);
    ASSERT_GE(full, 8);
    // Each value is taken whole, never cut to 32 bits or read as unsigned.
    const std::pair<std::int64_t, bool> cases[] = {
        {k32 + 3, true}, {-1, false}, {INT64_MAX, true}, {INT64_MIN, false}, {-k32 + 255, false}};
    for (const auto& [w, loud] : cases) {
        SCOPED_TRACE(w);
        EXPECT_EQ(User(player, w, kVolume), 0);
        const int level = Level(monitor);
        if (loud)
            EXPECT_NEAR(level, full, 1);
        else
            EXPECT_LE(level, 1);
    }
    // Steps beyond either end stay at that end.
    for (int i = 0; i < 300; ++i)
        player.command(kVolUp);
    EXPECT_NEAR(Level(monitor), full, 1);
}

TEST_F(Numbers, CloseWithAnyParametersWritesFilesThatReadBack) {
    ASSERT_TRUE(win::PostMessageA(player.hwnd(), win::WM_CLOSE, static_cast<win::WPARAM>(INT64_MIN),
                                  INT64_MAX));
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 5000), 0);
    std::vector<std::string> list;
    library::GetM3UFile(player.file("winamp.m3u"), list);
    EXPECT_EQ(list, (std::vector<std::string>{media->tone, media->ogg, media->flac}));
    const std::string extlist =
        profile::ReadString(player.file("winamp.ini"), "Winamp", "extlist", "\n", 65536);
    EXPECT_NE(extlist, "\n");
    EXPECT_NE(extlist.find("MP3"), std::string::npos) << extlist;
}
