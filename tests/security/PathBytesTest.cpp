// Paths with any bytes handed to a really started winamp.exe: each is stored as sent or refused,
// and the "winamp.m3u" it writes keeps one entry per line and reads back to the same playlist,
// by the jukebox's reader and by the player's own at its next start.
#include "jukebox/library/PlaylistFile.h"
#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/WireFormat.h"
#include "tests/security/PlayerFixture.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace kj;
using namespace kj::test;

namespace {

win::LRESULT AddBytes(const PlayerProcess& p, const std::string& bytes) {
    return win::SendCopyData(p.hwnd(), 1, 100,
                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

struct PathCase {
    std::string sent;   // the record's bytes as sent (with their NUL when they have one)
    std::string stored; // the entry the player keeps; empty: refused
};

std::vector<PathCase> Cases() {
    std::vector<PathCase> cases;
    const auto nul = [](std::string s) { return s + '\0'; };
    for (int b = 1; b <= 255; ++b) {
        const std::string path = "/music/x" + std::string(1, char(b)) + "y.mp3";
        cases.push_back({nul(path), b == '\n' || b == '\r' ? "" : path});
    }
    std::string every = "/music/", everyButBreaks = "/music/";
    for (int b = 1; b <= 255; ++b) {
        every += char(b);
        if (b != '\n' && b != '\r')
            everyButBreaks += char(b);
    }
    cases.push_back({nul(every + ".mp3"), ""});
    cases.push_back({nul(everyButBreaks + ".mp3"), everyButBreaks + ".mp3"});
    for (const std::string bad : {"\xC3\x28", "\xFF\xFE", "\xC0\xAF", "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80", "\xE2\x80\xA8", "\xC2\x85"}) {
        const std::string path = "/music/" + bad + ".mp3";
        cases.push_back({nul(path), path});
    }
    for (const std::string dots :
         {"/music/../../../etc/passwd", "/music/./a/../b.mp3", "/../x.mp3"})
        cases.push_back({nul(dots), dots});
    const std::string longest =
        "/" + std::string(wire::kMaxPayload - 2, 'a'); // with its NUL: 64 KiB
    cases.push_back({nul(longest), longest});
    const std::string unterminated = "/" + std::string(wire::kMaxPayload - 1, 'b'); // no NUL at all
    cases.push_back({unterminated, unterminated});
    cases.push_back({nul("/music/a.mp3") + "\n/etc/passwd", "/music/a.mp3"}); // ends at its NUL
    for (const std::string broken :
         {"\n/etc/passwd", "/music/a.mp3\n", "/music/a.mp3\r", "/music/a\r\n/etc/passwd", "\r"})
        cases.push_back({nul(broken), ""});
    // What a line of the playlist file cannot hold as it is: blanks at its ends, a "#" first.
    for (const std::string edge : {"/music/a.mp3 ", " /music/a.mp3", "\t/music/a.mp3",
                                   "/music/a.mp3\t", "#a.mp3", "#EXTINF:1,x"})
        cases.push_back({nul(edge), ""});
    for (const std::string inner : {"/music/#a.mp3", "/music/ a .mp3"})
        cases.push_back({nul(inner), inner});
    cases.push_back({"", ""});
    cases.push_back({std::string(1, '\0'), ""});
    return cases;
}

} // namespace

TEST_F(RealPlayer, PathsOfAnyBytesAreStoredOrRefusedAndThePlaylistReadsBack) {
    player.user(0, kClear);
    std::vector<std::string> expected;
    const auto cases = Cases();
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sent.substr(0, 80)));
        EXPECT_EQ(AddBytes(player, c.sent), c.stored.empty() ? 0 : 1);
        if (!c.stored.empty())
            expected.push_back(c.stored);
    }
    // A record larger than one message is not even sent.
    EXPECT_EQ(AddBytes(player, "/" + std::string(wire::kMaxPayload, 'c')), 0);
    EXPECT_TRUE(win::IsWindow(player.hwnd()));

    player.user(0, kWrite);
    const std::string file = ReadFile(player.file("winamp.m3u"));
    std::size_t lines = 0, paths = 0;
    for (std::size_t at = 0; at < file.size(); ++lines) {
        const auto nl = file.find('\n', at);
        ASSERT_NE(nl, std::string::npos) << "the last line has no line break";
        const std::string_view line(file.data() + at, nl - at);
        EXPECT_EQ(line.find('\r'), std::string_view::npos);
        if (!line.starts_with("#"))
            ++paths;
        at = nl + 1;
    }
    EXPECT_EQ(lines, 1 + 2 * expected.size()); // #EXTM3U, then #EXTINF and the path of each
    EXPECT_EQ(paths, expected.size());

    std::vector<std::string> read;
    library::GetM3UFile(player.file("winamp.m3u"), read);
    EXPECT_EQ(read, expected);

    // The player's own reader at its next start: the playlist it writes again holds the same
    // paths.
    ASSERT_TRUE(win::PostMessageA(player.hwnd(), win::WM_CLOSE, 0, 0));
    ASSERT_EQ(PlayerProcess::waitExit(player.pid(), 5000), 0);
    player.start();
    ASSERT_NE(player.hwnd(), 0u);
    player.user(0, kWrite);
    std::vector<std::string> again;
    library::GetM3UFile(player.file("winamp.m3u"), again);
    EXPECT_TRUE(again == expected) << again.size() << " entries of " << expected.size();
}

TEST_F(RealPlayer, SpecialFilesAreKeptAsEntriesButNeverOpened) {
    const std::string fifo = player.folder() + "/pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = player.folder() + "/link.mp3";
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    const std::string folder = player.folder() + "/folder.mp3";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string socket = net::WindowSocketPath(net::RuntimeFolder(), "Winamp v1.x");
    player.user(0, kClear);
    for (const std::string& p :
         {link, folder, socket, std::string("/dev/tty"), std::string("/dev/stdin"),
          std::string("/proc/self/fd/0"), media->ogg})
        EXPECT_EQ(player.add(p), 1) << p;
    player.command(40045); // none of the first six may block the player
    EXPECT_EQ(player.title(), "7. Bob - Two");
    EXPECT_EQ(player.user(0, kState), 1);
}
