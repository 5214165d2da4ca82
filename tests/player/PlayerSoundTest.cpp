// What the player plays, heard through a real sound server: a PulseAudio server of the test's own
// with a null sink, recorded from its monitor, killed and started again under a playing song.
#include "tests/support/PlayerProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestMedia.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace kj;
using namespace kj::test;

namespace {

constexpr win::LPARAM kState = 104, kPosition = 105, kVolume = 122, kOutput = 900;
constexpr win::WPARAM kPlay = 40045, kPause = 40046, kRepeat = 40022, kVolDown = 40059;
constexpr win::LRESULT kRealOutput = 1, kSilentOutput = 2;

// A 1 kHz sine of amplitude 0.354 (-9.02 dBFS) in both channels, 20 s (ffmpeg), made once per
// run.
const std::string& KiloHertzTone() {
    static const std::string path = [] {
        const std::string out = TestMedia().folder + "/1khz-9dbfs.wav";
        if (!std::filesystem::exists(out)) {
            const std::string tmp = out + "." + std::to_string(::getpid()) + ".wav";
            const std::string cmd =
                "ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                "'aevalsrc=0.354*sin(2*PI*1000*t)|0.354*sin(2*PI*1000*t):s=44100:d=20' -c:a "
                "pcm_s16le '" +
                tmp + "' && mv '" + tmp + "' '" + out + "'";
            if (std::system(cmd.c_str()) != 0)
                throw std::runtime_error("cannot make " + out);
        }
        return out;
    }();
    return path;
}
const double kToneDbfs = 20 * std::log10(0.354);

class PlayerSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PulseServer::Available())
            GTEST_SKIP() << "pulseaudio, parec and pactl are needed";
        ASSERT_TRUE(pulse.start());
        player.useSoundServer();
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player.log().c_str());
    }
    void startPlaying(const std::string& song) {
        player.start();
        ASSERT_NE(player.hwnd(), 0u) << player.log();
        ASSERT_EQ(player.add(song), 1);
        player.command(kRepeat);
        player.command(kPlay);
    }
    bool outputBecomes(win::LRESULT want, int ms) {
        return WaitUntil([&] { return player.user(0, kOutput) == want; }, ms);
    }
    // `seconds` of what the sink plays, after `settle` seconds for what is queued to play out.
    std::vector<std::int16_t> hear(MonitorRecorder& rec, double settle, double seconds) {
        rec.read(settle);
        return rec.read(seconds);
    }

    PlayerProcess player; // first: it points XDG_RUNTIME_DIR at its runtime folder
    PulseServer pulse{player.runtime()};
};

TEST_F(PlayerSound, ToneLevelPauseAndVolumeStepsThroughARealServer) {
    startPlaying(KiloHertzTone());
    ASSERT_TRUE(outputBecomes(kRealOutput, 3000));
    MonitorRecorder rec(player.runtime());
    // The null sink renders its first block after up to 2 s.
    ASSERT_TRUE(WaitUntil([&] { return Peak(rec.read(0.1)) > 1000; }, 5000));

    const auto tone = hear(rec, 0.2, 1.0);
    ASSERT_EQ(tone.size(), 44100u);
    EXPECT_NEAR(ToneHz(tone), 1000.0, 1.0);
    EXPECT_NEAR(SineDbfs(tone), kToneDbfs, 0.3);

    player.command(kPause);
    EXPECT_EQ(Peak(hear(rec, 0.5, 0.5)), 0) << "silence while paused";
    player.command(kPause);

    struct Step {
        win::WPARAM volume;
        int downSteps;
        double db;
    };
    // 128 of 255 is half the amplitude; each step down takes 2.55 off the volume.
    for (const Step s : {Step{128, 0, 20 * std::log10(128 / 255.0)},
                         Step{255, 10, 20 * std::log10(229.5 / 255.0)}, Step{0, 0, -200}}) {
        player.user(s.volume, kVolume);
        for (int i = 0; i < s.downSteps; ++i)
            player.command(kVolDown);
        const auto heard = hear(rec, 0.5, 0.5);
        if (s.volume == 0)
            EXPECT_EQ(Peak(heard), 0);
        else
            EXPECT_NEAR(SineDbfs(heard) - kToneDbfs, s.db, 0.2) << "volume " << s.volume;
    }
}

// A long pause leaves the server's stream corked, without a request for sound for seconds: that is
// no lost output, and the song resumes where it was.
TEST_F(PlayerSound, QuietStreamIsNoLostOutput) {
    startPlaying(KiloHertzTone());
    ASSERT_TRUE(outputBecomes(kRealOutput, 3000));
    MonitorRecorder rec(player.runtime());
    ASSERT_TRUE(WaitUntil([&] { return Peak(rec.read(0.1)) > 1000; }, 5000));
    player.command(kPause);
    const auto pausedAt = player.user(0, kPosition);
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(player.user(0, kOutput), kRealOutput) << "after " << (i + 1) * 0.5 << " s";
    }
    EXPECT_EQ(player.user(0, kPosition), pausedAt);
    player.command(kPause);
    EXPECT_TRUE(WaitUntil([&] { return Peak(rec.read(0.1)) > 1000; }, 3000)) << "sound again";
    EXPECT_EQ(player.log().find("lost"), std::string::npos);
}

// The server goes away in the middle of a song and comes back: the player says so at once, goes
// on with the song in real time, and plays into the new server by itself.
TEST_F(PlayerSound, ServerKilledMidSongAndStartedAgain) {
    startPlaying(KiloHertzTone());
    ASSERT_TRUE(outputBecomes(kRealOutput, 3000));
    ASSERT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > 500; }, 5000));

    pulse.kill();
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(outputBecomes(kSilentOutput, 1500));
    EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::milliseconds(1500));
    // The song goes on at the real-time pace.
    const auto before = player.user(0, kPosition);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_NEAR(double(player.user(0, kPosition) - before), 1000.0, 150.0);
    EXPECT_EQ(player.user(0, kState), 1);

    ASSERT_TRUE(pulse.start());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(outputBecomes(kRealOutput, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    MonitorRecorder rec(player.runtime());
    ASSERT_TRUE(WaitUntil([&] { return Peak(rec.read(0.1)) > 1000; }, 5000)) << "sound is back";
    EXPECT_NEAR(ToneHz(rec.read(0.5)), 1000.0, 1.0);
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 0), -1) << "the same player plays on";
}

// No server at start: the player plays silently in real time, then takes a server that comes.
TEST_F(PlayerSound, NoServerAtStartThenOneComes) {
    pulse.kill();
    startPlaying(KiloHertzTone());
    EXPECT_EQ(player.user(0, kOutput), kSilentOutput);
    ASSERT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > 0; }, 2000));
    const auto start = std::chrono::steady_clock::now();
    const auto before = player.user(0, kPosition);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // two tries of a real output
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(double(player.user(0, kPosition) - before), elapsed, 100.0)
        << "the silent stand-in keeps the real-time pace while the real output is tried";

    ASSERT_TRUE(pulse.start());
    ASSERT_TRUE(outputBecomes(kRealOutput, 3000));
    MonitorRecorder rec(player.runtime());
    EXPECT_TRUE(WaitUntil([&] { return Peak(rec.read(0.1)) > 1000; }, 5000));
}

} // namespace
