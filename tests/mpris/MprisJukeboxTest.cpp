// A song change made from the desktop's remote control reaches the jukebox the way any change the
// player makes does: the window booted offscreen against a real winamp.exe on a private session
// bus, and playerctl skipping and pausing.
#include "jukebox/Form1.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/SessionBus.h"

#include <QApplication>
#include <QUrl>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;

namespace {

constexpr win::LPARAM kPlaying = 104, kCurrent = 125;

TEST(RemoteAndJukebox, TheJukeboxFollowsASongChangeMadeByARemote) {
    const fs::path root = fs::temp_directory_path() / ("kj-remote-" + std::to_string(::getpid()));
    const auto app = OffscreenApp(root, "mpris_jukebox_test");
    app->setQuitOnLastWindowClosed(false);
    SessionBus bus;
    ASSERT_TRUE(bus.running());
    JukeboxRig folders;   // the music and the program folder
    PlayerProcess player; // a player the test starts, on the private bus
    folders.songs(4, folders.music);
    WriteFile(player.file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
    WriteFile(folders.file("jukebox.ini"),
              UserIni(UserKeys(player.folder(), folders.music + "/"), ""));
    ASSERT_NE(player.start(), -1);

    Form1Options options{folders.program, {}, true};
    options.messageBox = [](const std::string&, MessageIcon, const std::string&) {};
    options.endProgram = [](int) {};
    Form1 form(std::move(options));
    form.show();
    // The boot has built the playlist, started a song and the poll follows the player.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return form.View().Update.isActive() && player.user(0, kPlaying) == 1 &&
                   form.Model().PlayList1.currentIndex() == player.user(0, kCurrent);
        },
        30000));
    ASSERT_EQ(form.Model().PlayList1.count(), 4);

    const int before = form.Model().PlayList1.currentIndex();
    Output("playerctl next");
    const int after = (before + 1) % 4;
    EXPECT_TRUE(PumpUntil([&] { return form.Model().PlayList1.currentIndex() == after; }, 5000))
        << "the page moves to the song the remote chose";
    EXPECT_EQ(form.View().SongNP.caption(), form.View().lblSong[0].caption());
    // What the remote reports playing is what the jukebox shows.
    const QUrl playing(QString::fromStdString(Output("playerctl metadata xesam:url")));
    EXPECT_EQ(playing.toLocalFile().toStdString(), form.Model().PlayList1.item(after));
    EXPECT_EQ(Output("playerctl metadata title"), form.View().SongNP.caption().toStdString());

    Output("playerctl pause");
    EXPECT_TRUE(WaitUntil([&] { return player.user(0, kPlaying) == 3; }, 5000));
    EXPECT_EQ(Output("playerctl status"), "Paused");

    form.close();
    EXPECT_TRUE(form.Control().ShutDown());
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 5000), 0) << "the shutdown closed the player";
    fs::remove_all(root);
}

} // namespace
