// The whole jukebox, started as a user starts it, with the MPD bridge as its player: it boots the
// library into MPD's queue and plays, a key reaches MPD, a song that mpc starts is the one the
// shutdown saves, and the next start resumes it. Keys go through a private X server.
#include "platform/profile/Profile.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/MpdServer.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/XvfbServer.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

using namespace kj;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

std::string LastSong(const JukeboxRig& rig) {
    return profile::ReadString(rig.file("jukebox.ini"), "dont tamper with", "LastSong", "?", 4096);
}

TEST(JukeboxOnMpd, BootPlayKeyShutdownAndResume) {
    const XvfbServer x("1024x768x24");
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);

    JukeboxRig rig;
    rig.songs(6, rig.music);
    MpdServer mpd(rig.music);
    ASSERT_TRUE(mpd.start());
    mpd.update();
    rig.usePlayer(KJ_MPD_WINAMP_EXE);
    mpd.writeBridgeIni(rig.player);
    auto keys = UserKeys(rig.player, rig.music + "/");
    rig.install(UserIni(keys, ""));

    // Boot: the library goes into MPD's queue and a song plays.
    const pid_t jukebox = rig.start();
    ASSERT_TRUE(rig.waitPlaying(30s)) << rig.log();
    EXPECT_EQ(mpd.mpc("playlist | wc -l"), "6\n");
    EXPECT_NE(mpd.mpc("status").find("[playing]"), std::string::npos);

    // The "nextsong" key (N) plays the next entry in MPD.
    const auto before = rig.user(0, 125);
    ASSERT_EQ(xdotool("search --sync --pid " + std::to_string(jukebox)), 0);
    ASSERT_EQ(xdotool("search --pid " + std::to_string(jukebox) + " windowfocus"), 0);
    ASSERT_EQ(xdotool("key n"), 0);
    EXPECT_TRUE(WaitFor([&] { return rig.user(0, 125) == (before + 1) % 6; }, 5s));

    // Another client starts a song; the shutdown saves it as the jukebox saves any song: as the
    // entry before it, which the next start plays through WM_USER 121 and previous.
    const auto other = (before + 3) % 6 == 0 ? 2 : (before + 3) % 6;
    mpd.mpc("play " + std::to_string(other + 1));
    const std::string song = rig.music + "/" + mpd.mpc("-f %file% current");
    std::vector<std::string> queue;
    std::istringstream lines(mpd.mpc("-f %file% playlist"));
    for (std::string line; std::getline(lines, line);)
        queue.push_back(rig.music + "/" + line);
    ASSERT_EQ(queue.size(), 6U);
    ASSERT_TRUE(WaitFor([&] { return rig.user(0, 125) == other; }, 3s));
    ::usleep(1000000); // rounds of the poll
    ::kill(jukebox, SIGTERM);
    ASSERT_EQ(rig.waitExit(20s), 0) << rig.log();
    EXPECT_EQ(LastSong(rig), queue[static_cast<std::size_t>(other - 1)]);
    EXPECT_TRUE(WaitFor([&] { return rig.players().empty(); }, 5s)) << "the bridge has closed";
    EXPECT_EQ(mpd.mpc("status").find("[playing]"), std::string::npos) << "and stopped MPD";
    EXPECT_NE(ReadFile(rig.player + "/winamp.m3u").find(song), std::string::npos);

    // The next start resumes that song.
    rig.start();
    ASSERT_TRUE(rig.waitPlaying(30s)) << rig.log();
    EXPECT_TRUE(WaitFor([&] { return rig.music + "/" + mpd.mpc("-f %file% current") == song; }, 5s))
        << mpd.mpc("-f %file% current");
    ::kill(rig.pid(), SIGTERM);
    EXPECT_EQ(rig.waitExit(20s), 0);
}

} // namespace
