// The now-playing poll against the real player.
#include "tests/jukebox/keys/KeysFixture.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestMedia.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace kj::test {
namespace {

TEST_F(KeysTest, PausedShowsInTheStatusLineUntilPlayingResumes) {
    StartPlayer({LongSong()});
    Form1& f = *form_;
    player_->command(40045);
    f.View().Update.setEnabled(true);
    Spin([] { return false; }, 100);
    // This player plays through SDL's silent driver: the free line says so.
    EXPECT_EQ(f.View().lblstatus2.caption(), "No sound output");
    Press(key::Pause);
    ASSERT_TRUE(Spin([&] { return f.View().lblstatus2.caption() == "Paused"; }, 1000));
    const QString elapsed = f.View().lblStatus.caption();
    Spin([] { return false; }, 1200);
    EXPECT_EQ(f.View().lblStatus.caption(), elapsed); // time stands still while paused
    Press(key::Pause);
    ASSERT_TRUE(Spin([&] { return f.View().lblstatus2.caption().isEmpty(); }, 1000));

    // Another message in the line is not overwritten while the state stays.
    Press(key::Shuffle);
    Spin([] { return false; }, 100);
    EXPECT_EQ(f.View().lblstatus2.caption(), "Shuffle on");
}

// The sound server goes away in the middle of a song and comes back: the status line says so
// while there is no sound, and nothing is restarted.
TEST_F(KeysTest, NoSoundOutputShowsWhileTheSoundServerIsGone) {
    if (!PulseServer::Available())
        GTEST_SKIP() << "pulseaudio, parec and pactl are needed";
    std::unique_ptr<PulseServer> pulse;
    StartPlayer({LongSong()}, [&](PlayerProcess& p) {
        p.useSoundServer();
        pulse = std::make_unique<PulseServer>(p.runtime());
        ASSERT_TRUE(pulse->start());
    });
    Form1& f = *form_;
    player_->command(40045);
    f.View().Update.setEnabled(true);
    Spin([] { return false; }, 1500);
    EXPECT_EQ(f.View().lblstatus2.caption(), "");

    pulse->kill();
    ASSERT_TRUE(Spin([&] { return f.View().lblstatus2.caption() == "No sound output"; }, 2000));
    ASSERT_TRUE(pulse->start());
    ASSERT_TRUE(Spin([&] { return f.View().lblstatus2.caption().isEmpty(); }, 3000));
    MonitorRecorder rec(player_->runtime());
    EXPECT_TRUE(Spin([&] { return Peak(rec.read(0.1)) > 1000; }, 5000)) << "the music is back";
    EXPECT_EQ(PlayerProcess::waitExit(player_->pid(), 0), -1);
}

// An Ogg Vorbis song of `tenths` tenths of a second (ffmpeg and oggenc), made once per run.
std::string OggOf(int tenths) {
    const std::string out = TestMedia().folder + "/len" + std::to_string(tenths) + ".ogg";
    if (!std::filesystem::exists(out)) {
        const std::string tmp = out + "." + std::to_string(::getpid());
        const std::string cmd = "ffmpeg -nostdin -y -loglevel error -f lavfi -i sine=frequency=500:"
                                "duration=" +
                                std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                                " -ac 2 -f wav - | oggenc --quiet -o '" + tmp + "' - && mv '" +
                                tmp + "' '" + out + "'";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("cannot make " + out);
    }
    return out;
}

// Whatever the fraction of a second a song lasts beyond its whole seconds, the poll sees its end
// coming: a length the player rounded up to the next second left no moment 0.2 s before it.
TEST_F(KeysTest, ShufflePlaysARandomSongAtTheEndOfASong) {
    for (const int tenths : {10, 16}) {
        SCOPED_TRACE(tenths);
        const std::string song = OggOf(tenths);
        StartPlayer({song, song, song, song});
        Form1& f = *form_;
        Press(key::Shuffle);
        ASSERT_EQ(f.Model().RandomList.count(), 5);
        player_->command(40045);
        f.View().Update.setEnabled(true);
        ASSERT_TRUE(Spin([&] { return f.Model().RandomList.count() < 5; }, 4000))
            << "no random song at the end of the song";
        EXPECT_TRUE(Spin([&] { return player_->user(0, 104) == 1; }, 2000));
    }
}

// The poll waits for a stopped player off the window's thread: the window goes on taking keys
// and running its timers. A player that only does not answer (stopped, or swamped by remote
// commands) has not gone: the jukebox waits past the message time-out, and follows it again once
// it answers.
TEST_F(KeysTest, AStoppedPlayerDoesNotHoldUpTheWindow) {
    StartPlayer({LongSong(), SongTitled("Two")});
    Form1& f = *form_;
    player_->command(40045);
    f.View().Update.setEnabled(true);
    ASSERT_TRUE(Spin([&] { return !f.Model().OldTitle.text().empty(); }, 2000));
    ::kill(player_->pid(), SIGSTOP);

    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticker.start(10);
    const auto visnum = f.Visualizer().State().Visnum;
    Spin([] { return false; }, 300);
    Press(key::Vis);
    EXPECT_EQ(f.Visualizer().State().Visnum, (visnum + 1) % 10)
        << "a key is taken while the poll waits";
    EXPECT_FALSE(Spin([&] { return !f.isVisible(); }, 4500))
        << "a player silent for two time-outs has not gone";
    ::kill(player_->pid(), SIGCONT);
    EXPECT_LT(longestGap, 1000) << "the window waited for the stopped player";
    player_->user(1, 121);
    player_->command(40045);
    EXPECT_TRUE(Spin([&] { return f.Model().PlayList1.currentIndex() == 1; }, 5000))
        << "the page follows the player again";
    EXPECT_TRUE(f.isVisible());
}

TEST_F(KeysTest, PlayerGoneClosesTheWindow) {
    StartPlayer({LongSong()});
    Form1& f = *form_;
    player_->command(40045);
    f.View().Update.setEnabled(true);
    Spin([] { return false; }, 100);
    ASSERT_TRUE(f.isVisible());
    ::kill(player_->pid(), SIGKILL);
    ASSERT_NE(PlayerProcess::waitExit(player_->pid(), 3000), -1);
    ASSERT_TRUE(Spin([&] { return !f.isVisible(); }, 3000));
    EXPECT_FALSE(f.View().Update.enabled());
}

} // namespace
} // namespace kj::test
