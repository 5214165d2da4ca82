// The bridge against a real MPD that other clients drive too, that goes away and comes back, and
// whose fifo output feeds the visualizer's first device.
#include "platform/capture/OutputMonitor.h"
#include "tests/mpdplayer/MpdFixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kj;
using namespace kj::test;

namespace {

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        songs = MpdSongs(tree.folder("music"));
        ASSERT_TRUE(mpd.start());
        mpd.update();
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "bridge log:\n%s\nMPD's log:\n%s\n", bridge.log().c_str(),
                         mpd.log().c_str());
    }
    // Starts the bridge with the first three songs in its playlist, the first one playing.
    void StartPlaying(bool fifo = true) {
        mpd.writeBridgeIni(bridge.folder(), fifo);
        bridge.start();
        ASSERT_NE(bridge.hwnd(), 0);
        bridge.user(0, 101);
        ASSERT_EQ(bridge.add(Batch({songs[0], songs[1], songs[2]}), kAddFiles), 3);
        bridge.command(40045);
        ASSERT_TRUE(WaitUntil([&] { return bridge.user(0, 104) == 1; }, 5000));
    }

    TempTree tree;
    std::vector<std::string> songs;
    MpdServer mpd{tree.path("music")};
    PlayerProcess bridge{KJ_MPD_WINAMP_EXE};
};

TEST_F(Bridge, SongsChangedByAnotherClientAreFollowed) {
    StartPlaying();
    ASSERT_EQ(bridge.title(), "1. Ann - Tone");
    mpd.mpc("next");
    EXPECT_TRUE(WaitUntil([&] { return bridge.title() == "2. Ann - Tone"; }, 2000))
        << bridge.title();
    EXPECT_EQ(bridge.user(0, 125), 1);
    mpd.mpc("pause");
    EXPECT_TRUE(WaitUntil([&] { return bridge.user(0, 104) == 3; }, 2000));
    // A song added and played by mpc is in the playlist the jukebox reads.
    mpd.mpc("add three.flac");
    mpd.mpc("play 4");
    EXPECT_TRUE(WaitUntil([&] { return bridge.title() == "4. Cid - Three"; }, 2000))
        << bridge.title();
    EXPECT_EQ(bridge.user(0, 120), 3);
    const std::string m3u = ReadFile(bridge.file("winamp.m3u"));
    EXPECT_NE(m3u.find("#EXTINF:1,Cid - Three\n" + songs[4] + "\n"), std::string::npos) << m3u;
    EXPECT_NE(m3u.find(songs[2] + "\n"), std::string::npos) << m3u;
}

TEST_F(Bridge, MpdLostShowsNoSoundOutputAndComesBackWithNothingLost) {
    StartPlaying();
    bridge.user(1, 121);
    bridge.command(40044); // the jukebox's way to play entry 0 again: from 1, previous
    bridge.command(40048); // entry 1
    ASSERT_TRUE(WaitUntil([&] { return bridge.user(0, 105) > 1500; }, 5000));
    EXPECT_EQ(bridge.user(0, 900), 1);

    mpd.kill(); // no state file: the restarted MPD has an empty queue
    EXPECT_TRUE(WaitUntil([&] { return bridge.user(0, 900) == 2; }, 3000));
    EXPECT_EQ(bridge.title(), "2. Ann - Tone") << "the window stays and answers";
    EXPECT_EQ(bridge.user(0, 125), 1);
    EXPECT_EQ(bridge.add(songs[3]), 0) << "nothing can be added while MPD is away";

    ASSERT_TRUE(mpd.start());
    EXPECT_TRUE(WaitUntil([&] { return bridge.user(0, 900) == 1; }, 4000));
    EXPECT_EQ(mpd.mpc("-f %file% playlist"), "a.mp3\nb.mp3\nc.mp3\n") << "the queue is given back";
    EXPECT_TRUE(WaitUntil([&] { return bridge.user(0, 104) == 1; }, 2000)) << "and plays on";
    EXPECT_EQ(bridge.user(0, 125), 1);
    EXPECT_GE(bridge.user(0, 105), 1500) << "where it was";
    EXPECT_NE(mpd.mpc("current").find("Tone"), std::string::npos);
    EXPECT_NE(bridge.log().find("lost MPD"), std::string::npos);
}

TEST_F(Bridge, NoMpdAtTheStartIsNoSoundOutputUntilItComes) {
    mpd.kill();
    mpd.writeBridgeIni(bridge.folder());
    bridge.start();
    ASSERT_NE(bridge.hwnd(), 0) << "the window opens without MPD";
    EXPECT_EQ(bridge.user(0, 900), 2);
    EXPECT_EQ(bridge.user(0, 104), 0);
    EXPECT_NE(ReadFile(bridge.file("winamp.ini")).find("extlist=MP3:"), std::string::npos);
    ASSERT_TRUE(mpd.start());
    EXPECT_TRUE(WaitUntil([&] { return bridge.user(0, 900) == 1; }, 4000));
    EXPECT_EQ(bridge.add(songs[0]), 1);
}

// MPD's password, from the ini or from MPD_HOST's "password@host": sent, so that adding is
// allowed, and written to no log.
TEST(BridgePassword, FromTheIniOrTheEnvironmentAndNeverLogged) {
    TempTree tree;
    const auto songs = MpdSongs(tree.folder("music"));
    MpdServer mpd(tree.path("music"));
    ASSERT_TRUE(mpd.start());
    mpd.update();
    mpd.stop(); // the database is saved
    mpd.requirePassword("s3cret-pw");
    ASSERT_TRUE(mpd.start());
    struct Case {
        std::string ini, mpdHost;
        win::LRESULT added;
    };
    const Case cases[] = {
        {"password=s3cret-pw\n", "", 1},
        {"password=wrong-pw\n", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        PlayerProcess bridge(KJ_MPD_WINAMP_EXE);
        mpd.writeBridgeIni(bridge.folder(), false, c.ini);
        bridge.start();
        EXPECT_EQ(bridge.add(songs[0]), c.added) << c.ini;
        EXPECT_EQ(bridge.log().find("pw"), std::string::npos) << bridge.log();
    }
    // No host and no password in the ini: MPD_HOST gives both.
    PlayerProcess bridge(KJ_MPD_WINAMP_EXE);
    WriteFile(bridge.folder() + "/mpd.ini",
              "[MPD]\nport=" + std::to_string(mpd.port()) + "\nmusic=" + tree.path("music") + "\n");
    ::setenv("MPD_HOST", "s3cret-pw@127.0.0.1", 1);
    bridge.start();
    ::unsetenv("MPD_HOST");
    EXPECT_EQ(bridge.add(songs[0]), 1);
    EXPECT_EQ(bridge.log().find("pw"), std::string::npos) << bridge.log();
}

// Buffers of the monitor while the song plays: the tone, not silence; without a FIFO, silence in
// buffers all the same.
TEST_F(Bridge, TheMonitorDeliversMpdsFifo) {
    StartPlaying(true);
    capture::OutputMonitor monitor;
    ASSERT_TRUE(monitor.open());
    capture::Buffer b{};
    int loud = 0, filled = 0;
    for (int i = 0; i < 60; ++i) {
        if (monitor.read(b, 1000) != capture::OutputMonitor::Read::Filled)
            break;
        ++filled;
        const auto [lo, hi] = std::minmax_element(b.begin(), b.end());
        loud += *hi - *lo > 10 ? 1 : 0; // the tone is at an eighth of full scale
    }
    EXPECT_EQ(filled, 60);
    EXPECT_GT(loud, 20) << "the 440 Hz tone reaches the monitor";
}

TEST_F(Bridge, WithoutAFifoTheMonitorGivesSilence) {
    StartPlaying(false);
    capture::OutputMonitor monitor;
    ASSERT_TRUE(monitor.open());
    capture::Buffer b{};
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(monitor.read(b, 1000), capture::OutputMonitor::Read::Filled);
        EXPECT_TRUE(std::ranges::all_of(b, [](std::uint8_t s) { return s == 128; }));
    }
}

} // namespace
