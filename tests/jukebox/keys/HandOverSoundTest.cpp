// "HandOverEarly" heard: the song the jukebox chooses to follow (its random song, or the first
// request) crossfades in after the one that plays, through the real player and a PulseAudio
// server of the test's own; a song chosen during the fade cuts it.
#include "platform/messages/PlayerMessageTable.h"
#include "tests/jukebox/keys/KeysFixture.h"
#include "tests/support/PulseServer.h"

#include <array>
#include <cstdlib>
#include <optional>

namespace kj::test {
namespace {

// The tones of entries 0, 1 (the playlist's next) and 2 (the one the jukebox chooses).
constexpr std::array<double, 3> kTones = {1000, 1500, 2200};
constexpr double kAmplitude = 0.125; // ffmpeg's sine
constexpr std::size_t kWindow = 441; // 10 ms

class HandOverSound : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        if (!PulseServer::Available() || std::system("command -v ffmpeg >/dev/null") != 0)
            GTEST_SKIP() << "pulseaudio and ffmpeg are needed";
    }
    void TearDown() override {
        recorder_.reset();
        KeysTest::TearDown();
        pulse_.reset();
    }

    // Three songs of 8 s of one tone each, from three albums; the player crossfading 2 s into the
    // test's sound server, and the jukebox with "HandOverEarly=1" and `ini`.
    void Start(const std::string& ini) {
        for (std::size_t i = 0; i < kTones.size(); ++i) {
            songs_.push_back((folder_ / ("tone" + std::to_string(i) + ".flac")).string());
            const std::string make = "ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                                     "sine=frequency=" +
                                     std::to_string(int(kTones[i])) +
                                     ":duration=8 -ac 2 -ar 44100 -metadata album=Album" +
                                     std::to_string(i) + " '" + songs_.back() + "'";
            ASSERT_EQ(std::system(make.c_str()), 0);
        }
        StartPlayer(songs_, [&](PlayerProcess& p) {
            p.useSoundServer();
            WriteFile(p.file("winamp.ini"), "[Winamp]\nCrossfadeSeconds=2\n");
            WriteFile((folder_ / "jukebox.ini").string(),
                      "[Kestrivane]\nHandOverEarly=1\nWinampPath=" + p.folder() + "\n" + ini);
            pulse_ = std::make_unique<PulseServer>(p.runtime());
            ASSERT_TRUE(pulse_->start());
        });
        form_->Control().SetUpVenue();
        recorder_ = std::make_unique<MonitorRecorder>(player_->runtime());
        heard_ = recorder_->read(0.05, 5000); // the sink runs: the first sound is recorded
    }
    // Runs the window, recording, until `done` holds (false after `timeoutMs`).
    bool Record(const std::function<bool()>& done, int timeoutMs) {
        return Spin(
            [&] {
                const auto part = recorder_->read(1.0, 0);
                heard_.insert(heard_.end(), part.begin(), part.end());
                return done();
            },
            timeoutMs);
    }
    // Seconds of the recording in which tone `a` sounds, and with `b`, tone `b` too.
    double Sounding(std::size_t a, std::optional<std::size_t> b = {}) const {
        const auto on = [&](std::size_t at, std::size_t tone) {
            return ToneAmplitude(heard_, at, kWindow, kTones[tone]) > 0.03 * kAmplitude;
        };
        double seconds = 0;
        for (std::size_t at = 0; at + kWindow < heard_.size(); at += kWindow)
            if (on(at, a) && (!b || on(at, *b)))
                seconds += 0.01;
        return seconds;
    }
    std::vector<std::int64_t> Waiting() const {
        std::vector<std::int64_t> entries;
        for (const venue::Request& r : form_->Model().venue.Queue().Requests())
            entries.push_back(r.entry);
        return entries;
    }
    std::int64_t Playing() const { return form_->Control().NowPlaying().entry; }

    std::unique_ptr<PulseServer> pulse_;
    std::unique_ptr<MonitorRecorder> recorder_;
    std::vector<std::int16_t> heard_;
    std::vector<std::string> songs_;
};

// Shuffle on, the pool holding entry 2 alone: it crossfades in after entry 0 for the player's 2 s,
// the playlist's next is never heard, and the pool has given its number once.
TEST_F(HandOverSound, TheRandomSongCrossfadesIn) {
    ASSERT_NO_FATAL_FAILURE(Start(""));
    Form1& f = *form_;
    f.Model().RandomList.setItems({"3"});
    Press(key::Shuffle);
    player_->command(win::player::kPlay);
    f.View().Update.setEnabled(true);
    ASSERT_TRUE(Record([&] { return Playing() == 2; }, 15000)) << player_->log();
    EXPECT_EQ(f.Model().PageStart(), 2);
    EXPECT_EQ(f.Model().RandomList.count(), 0);
    Record([] { return false; }, 3500);
    EXPECT_NEAR(Sounding(0, 2), 2.0 * 0.96, 0.15) << "the fade";
    EXPECT_LE(Sounding(1), 0.03) << "the playlist's next";
    EXPECT_GT(Sounding(2), 2.5);
}

// Requests for entries 2 and 1: entry 2 crossfades in and leaves the queue once, entry 1 waiting
// on. The next-song key during the fade plays entry 1 at once: both fading songs stop.
TEST_F(HandOverSound, TheRequestCrossfadesInAndAChosenSongCutsTheFade) {
    ASSERT_NO_FATAL_FAILURE(Start("Queue=1\n"));
    Form1& f = *form_;
    player_->command(win::player::kPlay);
    ASSERT_TRUE(Spin([&] { return player_->user(0, win::player::kPlaying) == 1; }, 2000));
    f.Control().RequestSong(songs_[2], false);
    f.Control().RequestSong(songs_[1], false);
    ASSERT_EQ(Waiting(), (std::vector<std::int64_t>{2, 1}));
    f.View().Update.setEnabled(true);
    ASSERT_TRUE(Record([&] { return Playing() == 2; }, 15000)) << player_->log();
    EXPECT_EQ(Waiting(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ReadFile((folder_ / "queue.m3u").string()), songs_[1] + "\n");
    Record([] { return false; }, 1500); // the fade is heard 0.7 s after it begins
    Press(key::Next);
    EXPECT_EQ(PlayerEntry(), 1);
    EXPECT_EQ(Waiting(), std::vector<std::int64_t>{});
    Record([] { return false; }, 2500);
    const double fade = Sounding(0, 2);
    EXPECT_GT(fade, 0.3) << "the fade had begun";
    EXPECT_LT(fade, 1.9) << "and was cut";
    EXPECT_LE(Sounding(1, 0) + Sounding(1, 2), 0.03) << "the chosen song cuts in";
    EXPECT_NEAR(ToneHz(std::vector<std::int16_t>(heard_.end() - 4410, heard_.end())), kTones[1], 2);
}

} // namespace
} // namespace kj::test
