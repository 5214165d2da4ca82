// How the player goes from song to song and how loud each one plays, heard through a real sound
// server: songs made by real encoders (lame, oggenc, ffmpeg) and tagged by mutagen, played by
// the real winamp.exe into a PulseAudio server of the test's own, recorded from its null sink.
#include "tests/support/PlayerProcess.h"
#include "tests/support/PulseServer.h"

#include <cmath>
#include <cstring>
#include <ebur128.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kj;
using namespace kj::test;

namespace {

constexpr win::LPARAM kState = 104, kSetCurrent = 121;
constexpr win::WPARAM kPlay = 40045;
constexpr double kRate = 44100;

int Shell(const std::string& command) {
    return std::system(command.c_str());
}

// A stereo sine of `hz` at `amplitude` for `seconds`, as a WAV file.
std::string Sine(const std::string& path, double hz, double amplitude, double seconds) {
    const std::string wave = std::to_string(amplitude) + "*sin(2*PI*" + std::to_string(hz) + "*t)";
    Shell("ffmpeg -nostdin -y -loglevel error -f lavfi -i 'aevalsrc=" + wave + "|" + wave +
          ":s=44100:d=" + std::to_string(seconds) + "' -c:a pcm_s16le '" + path + "'");
    return path;
}

// `wav` encoded by lame (which writes its encoder delay and padding into the file).
std::string Lame(const std::string& wav, const std::string& mp3) {
    Shell("lame --quiet -b 192 '" + wav + "' '" + mp3 + "'");
    return mp3;
}

// Tags `path` with mutagen: `code` is Python run with `f` the opened file.
void Mutagen(const std::string& path, const std::string& code) {
    const std::string script = "import mutagen, mutagen.id3, mutagen.mp4, mutagen.apev2\n"
                               "path = '" +
                               path + "'\n" + code + "\n";
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"$(cat <<'PY'\n" + script + "PY\n)\""), 0) << code;
}

// The loudness of mono samples (LUFS).
double Lufs(const std::vector<std::int16_t>& samples) {
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
        ebur128_init(1, 44100, EBUR128_MODE_I), [](ebur128_state* s) { ebur128_destroy(&s); });
    ebur128_add_frames_short(st.get(), samples.data(), samples.size());
    double lufs = 0;
    ebur128_loudness_global(st.get(), &lufs);
    return lufs;
}

std::size_t FirstSound(const std::vector<std::int16_t>& s) {
    const auto it = std::ranges::find_if(s, [](std::int16_t v) { return std::abs(int(v)) > 300; });
    return static_cast<std::size_t>(it - s.begin());
}
std::size_t LastSound(const std::vector<std::int16_t>& s) {
    const auto it =
        std::find_if(s.rbegin(), s.rend(), [](std::int16_t v) { return std::abs(int(v)) > 300; });
    return static_cast<std::size_t>(s.rend() - it);
}

class PlayerMix : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PulseServer::Available() || Shell("command -v lame >/dev/null && command -v ffmpeg "
                                               ">/dev/null && /usr/bin/python3 -c 'import "
                                               "mutagen'") != 0)
            GTEST_SKIP() << "pulseaudio, lame, ffmpeg and mutagen are needed";
        ASSERT_TRUE(pulse.start());
        player.useSoundServer();
        media = std::filesystem::path(player.folder()).parent_path() / "media";
        std::filesystem::create_directories(media);
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player.log().c_str());
    }
    std::string in(const std::string& name) const { return (media / name).string(); }
    void settings(const std::string& lines) {
        WriteFile(player.file("winamp.ini"), "[Winamp]\n" + lines);
    }
    void startWith(const std::vector<std::string>& songs) {
        player.start();
        ASSERT_NE(player.hwnd(), 0u) << player.log();
        for (const auto& s : songs)
            ASSERT_EQ(player.add(s), 1);
    }
    // Plays the playlist from the first entry (then runs `playing`) and records the sink from
    // before the first sound to after the last song has ended.
    std::vector<std::int16_t> playAndRecord(const std::function<void()>& playing = {}) {
        MonitorRecorder rec(player.runtime());
        // The recorder's first block before the play: a song that starts at once (the server
        // holds no old sound) is heard from its first sample.
        std::vector<std::int16_t> heard = rec.read(0.05, 5000);
        player.command(kPlay);
        if (playing)
            playing();
        // The null sink renders its first block after up to 2 s.
        for (int i = 0; i < 600 && player.user(0, kState) == 1; ++i) {
            const auto part = rec.read(0.1);
            heard.insert(heard.end(), part.begin(), part.end());
        }
        // What the server holds plays out (the player stops once the last sound is handed to it).
        const auto tail = rec.read(2.0);
        heard.insert(heard.end(), tail.begin(), tail.end());
        return heard;
    }

    PlayerProcess player; // first: it points XDG_RUNTIME_DIR at its runtime folder
    PulseServer pulse{player.runtime()};
    std::filesystem::path media;
};

// With every setting at its default, what the sink plays is the file itself, sample for sample.
TEST_F(PlayerMix, EverythingOffPlaysTheFileAsItIs) {
    const std::string song = in("noise.wav");
    ASSERT_EQ(Shell("ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                    "'anoisesrc=a=0.3:c=pink:r=44100:d=3:seed=7' -ac 2 -c:a pcm_s16le '" +
                    song + "'"),
              0);
    settings("Loudness=off\nCrossfadeSeconds=0\n");
    startWith({song});
    // The file's left channel.
    const std::string raw = in("noise.raw");
    ASSERT_EQ(Shell("ffmpeg -nostdin -y -loglevel error -i '" + song +
                    "' -af 'pan=mono|c0=c0' -f s16le '" + raw + "'"),
              0);
    const std::string bytes = ReadFile(raw);
    std::vector<std::int16_t> file(bytes.size() / 2);
    std::memcpy(file.data(), bytes.data(), file.size() * 2);
    const std::size_t b = FirstSound(file);
    // A machine too busy for the server or the recorder drops a stretch of one recording; a
    // player that changes the sound differs in every one.
    std::size_t differ = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        player.user(0, kSetCurrent);
        const auto heard = playAndRecord();
        const std::size_t a = FirstSound(heard);
        ASSERT_LT(a, heard.size());
        ASSERT_GE(heard.size() - a, file.size() - b - 4410) << "the whole song is heard";
        differ = 0;
        for (std::size_t i = 0; i + b < file.size() - 4410; ++i)
            differ += heard[a + i] != file[b + i];
        if (differ == 0)
            break;
    }
    EXPECT_EQ(differ, 0u);
}

// A sine cut in two at a sample that no encoder frame ends on, each half encoded by lame: the
// encoder's delay and padding are dropped and the second file follows the first at once, so
// the sine goes on without a gap or a jump.
TEST_F(PlayerMix, GaplessSineSplitByAnEncoder) {
    const std::string full = Sine(in("full.wav"), 1000, 0.354, 6);
    ASSERT_EQ(Shell("ffmpeg -nostdin -y -loglevel error -i '" + full +
                    "' -af atrim=end_sample=132917 '" + in("a.wav") + "' && ffmpeg -nostdin -y " +
                    "-loglevel error -i '" + full + "' -af atrim=start_sample=132917 '" +
                    in("b.wav") + "'"),
              0);
    startWith({Lame(in("a.wav"), in("a.mp3")), Lame(in("b.wav"), in("b.mp3"))});
    // A machine too busy to feed the server is heard as a gap that the join did not make: the
    // player says so, and that recording is made again from the first song.
    const auto ranDry = [&] {
        const std::string log = player.log();
        std::size_t n = 0;
        for (auto at = log.find("ran out of sound"); at != std::string::npos;
             at = log.find("ran out of sound", at + 1))
            ++n;
        return n;
    };
    std::vector<std::int16_t> heard;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::size_t before = ranDry();
        player.user(0, kSetCurrent);
        heard = playAndRecord();
        if (ranDry() == before)
            break;
    }
    const std::size_t first = FirstSound(heard), last = LastSound(heard);
    ASSERT_LT(first, last);
    EXPECT_NEAR(double(last - first) / kRate, 6.0, 0.01) << "nothing added or lost";
    // A sine obeys s[n] = 2 cos(w) s[n-1] - s[n-2]; a gap or a slip of the phase breaks that.
    const double c = 2 * std::cos(2 * M_PI * 1000 / kRate);
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t i = first + 2; i < last; ++i) {
        const double r = std::abs(heard[i] - c * heard[i - 1] + heard[i - 2]);
        if (r > worst) {
            worst = r;
            at = i;
        }
    }
    // One sample slipped at 1 kHz jumps by 14 % of the amplitude. Where the files meet, the
    // encoder's own error is 3.4 % (as in FFmpeg's decoding of the two files joined); elsewhere
    // it is below 0.1 %.
    EXPECT_LT(worst / (0.354 * 32768), 0.07)
        << "a jump " << (double(at) - double(first)) / kRate << " s into the sound";
}

// Songs made at -8 and -24 LUFS come out of the sink at the target's loudness, measured on the
// recording (one channel: 3 dB under the stereo figure).
TEST_F(PlayerMix, TrackLoudnessEvensOutSongs) {
    const std::string loud = Lame(Sine(in("loud.wav"), 1000, 0.398, 5), in("loud.mp3"));
    const std::string quiet = Lame(Sine(in("quiet.wav"), 500, 0.0709, 5), in("quiet.mp3"));
    settings("Loudness=track\nLoudnessTarget=-18\n");
    // Measured in the background as they are added, and kept for the next run.
    startWith({loud, quiet});
    const std::string cache = player.file("winamp.loudness");
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string kept = ReadFile(cache);
            return kept.find(loud) != std::string::npos && kept.find(quiet) != std::string::npos;
        },
        10000));
    ASSERT_TRUE(win::PostMessageA(player.hwnd(), win::WM_CLOSE, 0, 0));
    ASSERT_EQ(PlayerProcess::waitExit(player.pid(), 3000), 0);
    const std::string measured = ReadFile(cache);
    player.start(); // the playlist and the measurements come back from their files
    const auto heard = playAndRecord();
    EXPECT_EQ(ReadFile(cache), measured) << "nothing is measured again";
    const std::size_t first = FirstSound(heard);
    ASSERT_GT(heard.size(), first + std::size_t(10 * kRate));
    const auto part = [&](double from, double to) {
        return std::vector<std::int16_t>(heard.begin() + long(first + from * kRate),
                                         heard.begin() + long(first + to * kRate));
    };
    const double a = Lufs(part(0.5, 4.5)), b = Lufs(part(5.5, 9.5));
    EXPECT_NEAR(a - b, 0.0, 1.0) << a << " and " << b << " LUFS";
    EXPECT_NEAR(a, -18 - 3.01, 1.0);
    EXPECT_NEAR(b, -18 - 3.01, 1.0);
}

// ReplayGain tags, as mutagen writes them into each kind of file, give the gain instead of the
// measurement; a raise is held below the tagged peak.
TEST_F(PlayerMix, ReplayGainTagsBeatTheMeasurement) {
    struct Case {
        const char* file;
        const char* encode; // ffmpeg's codec
        const char* tag;    // mutagen, with `path`
        double db;          // the level heard against the file's own
    };
    const std::string id3 = "f = mutagen.id3.ID3(path)\n"
                            "f.add(mutagen.id3.TXXX(encoding=3, desc='REPLAYGAIN_TRACK_GAIN', "
                            "text=['+0.00 dB']))\nf.save()";
    const std::string vorbis = "f = mutagen.File(path)\nf['REPLAYGAIN_TRACK_GAIN'] = '-3.00 dB'\n"
                               "f.save()";
    const std::string mp4 = "f = mutagen.mp4.MP4(path)\n"
                            "f['----:com.apple.iTunes:replaygain_track_gain'] = "
                            "[mutagen.mp4.MP4FreeForm(b'+2.00 dB')]\nf.save()";
    const std::string ape = "f = mutagen.apev2.APEv2()\nf['REPLAYGAIN_TRACK_GAIN'] = '-1.50 dB'\n"
                            "f.save(path)";
    const std::string peak = "f = mutagen.id3.ID3(path)\n"
                             "f.add(mutagen.id3.TXXX(encoding=3, desc='replaygain_track_gain', "
                             "text=['+12.00 dB']))\n"
                             "f.add(mutagen.id3.TXXX(encoding=3, desc='replaygain_track_peak', "
                             "text=['0.500000']))\nf.save()";
    const Case cases[] = {
        {"id3.mp3", "libmp3lame -b:a 192k", id3.c_str(), 0.0},
        {"vorbis.ogg", "libvorbis -q:a 6", vorbis.c_str(), -3.0},
        {"mp4.m4a", "aac -b:a 192k", mp4.c_str(), 2.0},
        {"ape.wv", "wavpack", ape.c_str(), -1.5},
        {"peak.mp3", "libmp3lame -b:a 192k", peak.c_str(), 20 * std::log10(2.0)},
        {"untagged.mp3", "libmp3lame -b:a 192k", "", 6.0}, // measured: -24 LUFS to -18
    };
    settings("Loudness=track\n");
    const std::string tone = Sine(in("tone.wav"), 1000, 0.063, 3); // -24 LUFS, peak 0.063
    player.start();
    for (const Case& c : cases) {
        const std::string path = in(c.file);
        ASSERT_EQ(Shell("ffmpeg -nostdin -y -loglevel error -i '" + tone + "' -c:a " + c.encode +
                        " '" + path + "'"),
                  0);
        if (*c.tag)
            Mutagen(path, c.tag);
        ASSERT_EQ(player.add(path), 1);
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadFile(player.file("winamp.loudness")).find("untagged") != std::string::npos;
        },
        10000));
    MonitorRecorder rec(player.runtime());
    ASSERT_TRUE(WaitUntil([&] { return rec.read(0.1).size() > 0; }, 5000));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        player.user(i, kSetCurrent);
        player.command(kPlay);
        rec.read(1.0); // the server's queue plays out
        const auto heard = rec.read(1.0);
        EXPECT_NEAR(SineDbfs(heard) - 20 * std::log10(0.063), cases[i].db, 0.5) << cases[i].file;
    }
}

// Songs of different albums overlap by the crossfade, both heard throughout it and the level
// held on the equal-power curve; consecutive tracks of one album and a chosen song do not.
TEST_F(PlayerMix, CrossfadeBetweenAlbumsOnly) {
    settings("CrossfadeSeconds=2\n");
    const auto song = [&](const std::string& name, double hz, const std::string& album, int track) {
        const std::string path = in(name);
        Sine(in(name + ".wav"), hz, 0.3, 5);
        Shell("ffmpeg -nostdin -y -loglevel error -i '" + in(name + ".wav") +
              "' -c:a flac -metadata album='" + album +
              "' -metadata track=" + std::to_string(track) + " '" + path + "'");
        return path;
    };
    const std::string one = song("one.flac", 1000, "First", 1);
    const std::string two = song("two.flac", 1500, "Second", 1);
    const std::string three = song("three.flac", 1000, "Second", 2);
    startWith({one, two, three});
    const auto heard = playAndRecord();
    // 10 ms windows: how long both tones of a junction sound at once, and how far the level
    // falls below the steady one.
    const std::size_t window = 441;
    const std::size_t first = FirstSound(heard);
    ASSERT_GT(heard.size(), first + std::size_t(13 * kRate));
    double both12 = 0, both23 = 0, lowest = 1;
    for (std::size_t at = first; at + window < heard.size(); at += window) {
        const double a = ToneAmplitude(heard, at, window, 1000);
        const double b = ToneAmplitude(heard, at, window, 1500);
        const bool both = a > 0.3 * 0.03 && b > 0.3 * 0.03;
        const double seconds = double(at - first) / kRate;
        (seconds < 5 ? both12 : both23) += both ? 0.01 : 0;
        if (seconds > 2.9 && seconds < 5.1)
            lowest = std::min(lowest, std::hypot(a, b) / 0.3);
    }
    EXPECT_NEAR(both12, 2.0 * 0.96, 0.1) << "the fade between albums";
    EXPECT_LE(both23, 0.03) << "tracks 1 and 2 of one album follow without a fade";
    EXPECT_GT(20 * std::log10(lowest), -1.0) << "no dip below the equal-power curve";
    EXPECT_NEAR(double(LastSound(heard) - first) / kRate, 13.0, 0.1);
}

// An entry handed over (WM_USER 910) follows in place of the playlist's next, crossfading as the
// next would; one past the end or handed while nothing plays is refused, and one taken back
// leaves the playlist's next to follow.
TEST_F(PlayerMix, AnEntryHandedOverFollowsInPlaceOfTheNext) {
    constexpr win::LPARAM kHandOver = 910, kHandedOver = 911;
    settings("CrossfadeSeconds=2\n");
    std::vector<std::string> songs;
    for (const double hz : {1000.0, 1500.0, 2200.0}) {
        const std::string name = "tone" + std::to_string(int(hz));
        Sine(in(name + ".wav"), hz, 0.3, 5);
        songs.push_back(in(name + ".flac"));
        Shell("ffmpeg -nostdin -y -loglevel error -i '" + in(name + ".wav") +
              "' -c:a flac -metadata album=" + name + " '" + songs.back() + "'");
    }
    startWith(songs);
    EXPECT_EQ(player.user(2, kHandOver), 0) << "nothing plays";
    std::vector<win::LRESULT> replies;
    const auto heard = playAndRecord([&] {
        for (const auto& [w, l] :
             std::vector<std::pair<win::WPARAM, win::LPARAM>>{{3, kHandOver},
                                                              {1, kHandOver},
                                                              {win::WPARAM(-1), kHandOver},
                                                              {0, kHandedOver},
                                                              {2, kHandOver},
                                                              {0, kHandedOver}})
            replies.push_back(player.user(w, l));
    });
    EXPECT_EQ(replies, (std::vector<win::LRESULT>{0, 1, 1, 0, 1, 3}));
    EXPECT_EQ(player.user(0, kHandedOver), 0) << "let go once it has begun";
    EXPECT_EQ(player.title().substr(0, 3), "3. ");
    const std::size_t first = FirstSound(heard);
    double both = 0, next = 0;
    for (std::size_t at = first; at + 441 < heard.size(); at += 441) {
        both += ToneAmplitude(heard, at, 441, 1000) > 0.009 &&
                        ToneAmplitude(heard, at, 441, 2200) > 0.009
                    ? 0.01
                    : 0;
        next += ToneAmplitude(heard, at, 441, 1500) > 0.009 ? 0.01 : 0;
    }
    EXPECT_NEAR(both, 2.0 * 0.96, 0.1);
    EXPECT_LE(next, 0.03) << "the playlist's next is passed over";
    EXPECT_NEAR(double(LastSound(heard) - first) / kRate, 8.0, 0.1);
}

// A chosen song cuts in at once, without a fade.
TEST_F(PlayerMix, ChosenSongCutsWithoutAFade) {
    settings("CrossfadeSeconds=2\n");
    const std::string one = Sine(in("one.wav"), 1000, 0.3, 10);
    const std::string two = Sine(in("two.wav"), 1500, 0.3, 10);
    player.start();
    ASSERT_EQ(player.add(one), 1);
    ASSERT_EQ(player.add(two), 1);
    MonitorRecorder rec(player.runtime());
    player.command(kPlay);
    ASSERT_TRUE(WaitUntil([&] { return Peak(rec.read(0.1)) > 1000; }, 5000));
    rec.read(1.0);
    player.user(1, kSetCurrent);
    player.command(kPlay);
    const auto heard = rec.read(3.0);
    double both = 0;
    for (std::size_t at = 0; at + 441 < heard.size(); at += 441)
        both +=
            ToneAmplitude(heard, at, 441, 1000) > 0.01 && ToneAmplitude(heard, at, 441, 1500) > 0.01
                ? 0.01
                : 0;
    EXPECT_LE(both, 0.03);
    EXPECT_NEAR(ToneHz(std::vector<std::int16_t>(heard.end() - 4410, heard.end())), 1500, 2);
}

} // namespace
