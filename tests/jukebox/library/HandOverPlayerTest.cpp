// The hand-over against real windows: a really started winamp.exe takes the songs in batches and
// ends with the same playlist, and writes the same "winamp.m3u", as when it gets one message per
// song; a player that does not answer the question gets one message per song.
#include "jukebox/library/HandOver.h"
#include "jukebox/library/PlaylistFile.h"
#include "jukebox/winamp/WinampLink.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WireFormat.h"
#include "tests/support/PlayerProcess.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace kj;
namespace msg = win::player;

namespace {

// Paths of every byte the player can keep, the longest one frame carries, a few it refuses
// (which must be refused the same way in a batch), and a thousand ordinary songs.
std::vector<std::string> Songs() {
    std::vector<std::string> songs;
    for (int b = 1; b <= 255; ++b)
        songs.push_back("/music/x" + std::string(1, char(b)) + "y.mp3");
    songs.push_back("/" + std::string(wire::kMaxPayload - 2, 'a'));
    for (const char* refused : {"/music/a.mp3 ", "#a.mp3", " /music/a.mp3"})
        songs.emplace_back(refused);
    for (int i = 0; i < 1000; ++i)
        songs.push_back("/music/album " + std::to_string(i % 37) + "/" + std::to_string(i) +
                        ".mp3");
    return songs;
}

} // namespace

TEST(HandOverToThePlayer, BatchesLeaveTheSamePlaylistAndFileAsOneMessagePerSong) {
    test::PlayerProcess player;
    player.start();
    ASSERT_NE(player.hwnd(), 0u) << player.log();
    const library::PlayerSenders batches = winamp::MessagesTo(player.hwnd());
    library::PlayerSenders oneByOne = batches;
    oneByOne.user = [&](std::int64_t w, std::int64_t command) {
        return command == msg::kTakesAddFiles ? 0 : batches.user(w, command);
    };
    ASSERT_EQ(batches.user(0, msg::kTakesAddFiles), static_cast<std::int64_t>(msg::kAddFiles));

    const std::vector<std::string> songs = Songs();
    library::AddSongsToWinamp(songs, oneByOne, true);
    const std::string single = test::ReadFile(player.file("winamp.m3u"));
    library::AddSongsToWinamp(songs, batches, true);
    const std::string batched = test::ReadFile(player.file("winamp.m3u"));
    EXPECT_TRUE(batched == single) << batched.size() << " bytes against " << single.size();

    std::vector<std::string> playlist;
    library::GetM3UFile(player.file("winamp.m3u"), playlist);
    std::vector<std::string> kept = songs;
    std::erase_if(kept, [](const std::string& s) {
        return s.find_first_of("\r\n") != std::string::npos || s.front() == '#' ||
               s.front() == ' ' || s.back() == ' ';
    });
    EXPECT_EQ(playlist.size(), kept.size());
    EXPECT_TRUE(playlist == kept);
    EXPECT_EQ(player.user(0, msg::kCurrent), 0);
}

TEST(HandOverToThePlayer, APlayerThatDoesNotKnowTheQuestionGetsOneMessagePerSong) {
    // A player of the older table: it answers what it does not know with 0.
    std::vector<std::string> received;
    auto window = win::MessageWindow::Create("Older Player", [&](const win::WindowMessage& m) {
        if (m.message == win::WM_COPYDATA)
            received.push_back(std::to_string(m.lParam) + " " +
                               std::string(m.data.begin(), m.data.end()));
        else if (m.message == win::WM_USER)
            received.push_back("USER " + std::to_string(m.lParam));
        return win::LRESULT{0};
    });
    ASSERT_TRUE(window);
    std::atomic<bool> stop = false;
    std::thread pump([&] {
        while (!stop)
            window->dispatch(20);
    });
    const win::HWND hwnd = win::FindWindowA("Older Player");
    ASSERT_NE(hwnd, 0u);
    const std::vector<std::string> songs = {"/m/a.mp3", "/m/x/c.mp3", "/m/b.mp2"};
    library::AddSongsToWinamp(songs, winamp::MessagesTo(hwnd), true);
    stop = true;
    pump.join();
    using namespace std::string_literals;
    EXPECT_EQ(received,
              (std::vector<std::string>{"USER 101", "USER 1700", "100 /m/a.mp3\0"s,
                                        "100 /m/x/c.mp3\0"s, "100 /m/b.mp2\0"s, "USER 120"}));
}
