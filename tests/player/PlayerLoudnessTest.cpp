// The sound settings of winamp.ini and the rules that turn tags and measurements into a gain.
#include "player/Loudness.h"
#include "player/SoundSettings.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kj::player;

namespace {

// Turns a linear gain into decibels as 20·log10, so a gain of 2 reads as about 6.02 dB and a gain
// of 1 as 0 dB; the cases below are written in dB for that reason.
double Db(float gain) {
    return 20 * std::log10(double(gain));
}

// Each field is parsed on its own. A value the parser rejects leaves only that field at its
// default (Off, -18, 0) while the others still take effect, and mode names match in any letter
// case.
TEST(SoundSettings, ValuesThatDoNotReadKeepTheDefaults) {
    struct Case {
        const char *loudness, *target, *crossfade;
        LoudnessMode mode;
        double wantTarget, wantCrossfade;
    };
    const Case cases[] = {
        {"", "", "", LoudnessMode::Off, -18, 0},
        {"Track", "-14", "4", LoudnessMode::Track, -14, 4},
        {"ALBUM", "+0", "0.5", LoudnessMode::Album, 0, 0.5},
        {"loud", "-18 LUFS", "five", LoudnessMode::Off, -18, 0},
        {"off", "-41", "13", LoudnessMode::Off, -18, 0},
        {"track", "nan", "-1", LoudnessMode::Track, -18, 0},
    };
    for (const Case& c : cases) {
        const SoundSettings s = ParseSoundSettings(c.loudness, c.target, c.crossfade);
        EXPECT_EQ(s.loudness, c.mode) << c.loudness;
        EXPECT_EQ(s.target, c.wantTarget) << c.target;
        EXPECT_EQ(s.crossfadeSeconds, c.wantCrossfade) << c.crossfade;
    }
}

// A sign, leading blanks and a trailing dB in any letter case are accepted. Any other trailing
// word, an empty string or a non-finite number gives an empty result.
TEST(Loudness, ReplayGainNumbersAsTaggersWriteThem) {
    EXPECT_EQ(ParseReplayGain("-6.48 dB"), -6.48);
    EXPECT_EQ(ParseReplayGain("+2.10 dB"), 2.1);
    EXPECT_EQ(ParseReplayGain(" 0.988553"), 0.988553);
    EXPECT_EQ(ParseReplayGain("1.5db"), 1.5);
    EXPECT_FALSE(ParseReplayGain(""));
    EXPECT_FALSE(ParseReplayGain("loud"));
    EXPECT_FALSE(ParseReplayGain("3 dB louder"));
    EXPECT_FALSE(ParseReplayGain("inf"));
}

TEST(Loudness, GainFromTagsElseTheMeasurementHeldBelowClipping) {
    StreamInfo tagged;
    tagged.trackGain = -4.0;
    tagged.trackPeak = 0.5;
    tagged.albumGain = -7.0;
    StreamInfo raised;
    raised.trackGain = 12.0;
    raised.trackPeak = 0.5;
    const StreamInfo untagged;
    const Measured quiet{-30.0, 0.1}, loud{-6.0, 1.0}, silent{-99.0, 0.0};
    const SoundSettings off, track{LoudnessMode::Track, -18, 0}, album{LoudnessMode::Album, -18, 0},
        louder{LoudnessMode::Track, -14, 0};
    struct Case {
        const char* what;
        const SoundSettings& settings;
        const StreamInfo& info;
        std::optional<Measured> measured;
        double db;
    };
    // Worked numbers: the default target is -18 and a -14 target adds 4 dB, so the -4 dB tag gives
    // 0. The +12 dB tag with peak 0.5 stops at 1/0.5 = 2, about 6.02 dB, and album mode without
    // album tags falls back to it. Measured -6 LUFS gives -18 - (-6) = -12 dB, and -40 LUFS with
    // peak 0.5 wants +22 but also stops at 6.02 dB.
    const Case cases[] = {
        {"off", off, tagged, quiet, 0.0},
        {"track tags win over the measurement", track, tagged, quiet, -4.0},
        {"album tags in album mode", album, tagged, quiet, -7.0},
        {"track tags without album tags", album, raised, std::nullopt, 20 * std::log10(2.0)},
        {"the target moves tagged gains", louder, tagged, std::nullopt, 0.0},
        {"a raise stops at the tagged peak", track, raised, std::nullopt, 20 * std::log10(2.0)},
        {"measured: down", track, untagged, loud, -12.0},
        {"measured: up", track, untagged, quiet, 12.0},
        {"measured: up to the measured peak", track, untagged, Measured{-40.0, 0.5},
         20 * std::log10(2.0)},
        {"measured silence stays", track, untagged, silent, 0.0},
        {"nothing known", track, untagged, std::nullopt, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Db(LoudnessGain(c.settings, c.info, c.measured)), c.db, 0.01) << c.what;
    // No peak known: never raised.
    StreamInfo noPeak;
    noPeak.trackGain = 5.0;
    EXPECT_NEAR(Db(LoudnessGain(track, noPeak, std::nullopt)), 0.0, 0.01);
    // These three checks pin down that tags count as the gain source in Track mode, but not when
    // loudness is off or the stream carries no gain tag.
    EXPECT_TRUE(TagsGiveGain(LoudnessMode::Track, tagged));
    EXPECT_FALSE(TagsGiveGain(LoudnessMode::Off, tagged));
    EXPECT_FALSE(TagsGiveGain(LoudnessMode::Track, untagged));
}

} // namespace
