// The player killed or stopped under a running jukebox: the jukebox never hangs on it (every send
// gives up after the message time-out), waits for a player that is only silent, and once the
// player's window is gone it shuts down the normal way, saving its state and the random pool, and
// ends.
#include "platform/profile/Profile.h"
#include "tests/support/JukeboxRig.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>

using namespace kj;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

class PlayerFaults : public ::testing::Test {
protected:
    void SetUp() override { keys = UserKeys(rig.player, rig.music + "/"); }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "jukebox log:\n%s\n", rig.log().c_str());
    }

    // Starts the jukebox on `songs` songs and a pool file, and hands it to `fault` once the
    // player runs. The jukebox must then end by its shutdown, within a bound far above the
    // time-outs involved (a liveness check).
    void Run(int songs, const std::function<void(pid_t player)>& fault) {
        for (int folder = 0; folder * 100 < songs; ++folder)
            rig.songs(std::min(100, songs - folder * 100),
                      rig.music + "/" + std::to_string(folder));
        rig.install(UserIni(keys, ""));
        // Not in the form the shutdown writes, so that the save shows.
        Spill(rig.file("rndbuffer.m3u"), "\"2\"\r\n 1 ");
        rig.start();
        ASSERT_TRUE(WaitFor([&] { return !rig.players().empty(); }, 10s));
        fault(rig.players().front());
        EXPECT_EQ(rig.waitExit(30s), 0) << "the jukebox ends through its shutdown";

        const std::string ini = rig.file("jukebox.ini");
        for (const char* key : {"VolumeState", "LastSong", "VisNum", "Shuffle"})
            EXPECT_NE(profile::ReadString(ini, "dont tamper with", key, "?", 300), "?") << key;
        for (const IniKey& key : keys)
            EXPECT_EQ(profile::ReadString(ini, key.section, key.key, "?", 300), key.value);
        EXPECT_EQ(Slurp(rig.file("rndbuffer.m3u")), "\"2\"\r\n\"1\"\r\n") << "the pool is saved";
        EXPECT_TRUE(HiddenFiles(rig.program).empty());
    }

    JukeboxRig rig;
    std::vector<IniKey> keys;
};

// Killed as soon as its window answers: the jukebox is finding it or handing it the library.
TEST_F(PlayerFaults, KilledDuringTheBoot) {
    Run(400, [&](pid_t player) {
        WaitFor([&] { return rig.window() != 0; }, 5s);
        ::kill(player, SIGKILL);
    });
}

// Killed as the scan has had it write the playlist, while the boot goes on with the playlist,
// the random song and the saved state.
TEST_F(PlayerFaults, KilledOnceTheLibraryIsHandedOver) {
    Run(400, [&](pid_t player) {
        WaitFor([&] { return !Slurp(rig.player + "/winamp.m3u").empty(); }, 10s);
        ::kill(player, SIGKILL);
    });
}

TEST_F(PlayerFaults, KilledInTheMiddleOfASong) {
    Run(5, [&](pid_t player) {
        ASSERT_TRUE(rig.waitPlaying(20s));
        ASSERT_TRUE(WaitFor([&] { return rig.user(0, 105) > 1000; }, 5s));
        ::kill(player, SIGKILL);
    });
}

// A stopped player answers nothing: each send gives up after the time-out, but a player that
// only does not answer (stopped, or swamped by remote commands) has not gone. The jukebox runs on
// past several rounds, and follows the player once it answers again.
TEST_F(PlayerFaults, StoppedTheJukeboxWaitsForIt) {
    Run(5, [&](pid_t player) {
        ASSERT_TRUE(rig.waitPlaying(20s));
        ::kill(player, SIGSTOP);
        EXPECT_EQ(rig.waitExit(5s), -1) << "the jukebox still runs";
        ::kill(player, SIGCONT);
        rig.command(40048); // the next song, which the poll follows
        ::usleep(500000);
        EXPECT_EQ(rig.waitExit(0s), -1);
        ::kill(rig.pid(), SIGTERM);
    });
}

TEST_F(PlayerFaults, StoppedSigtermStillCompletesTheShutdown) {
    Run(5, [&](pid_t player) {
        ASSERT_TRUE(rig.waitPlaying(20s));
        ::kill(player, SIGSTOP);
        ::usleep(300000);
        ::kill(rig.pid(), SIGTERM);
    });
}

TEST_F(PlayerFaults, StoppedThenKilled) {
    Run(5, [&](pid_t player) {
        ASSERT_TRUE(rig.waitPlaying(20s));
        ::kill(player, SIGSTOP);
        ::usleep(500000);
        ::kill(player, SIGKILL);
    });
}

} // namespace
