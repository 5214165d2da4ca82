/*
 * Checks the rules that write the player's status line: the stream format text, the elapsed time
 * as minutes and seconds, the end-of-song test, and the notes for play-state and sound-output
 * changes. The format and note functions return nullopt when the line should stay as it is, and a
 * string, possibly empty, to replace or clear it.
 */
#include "jukebox/winamp/status/StatusText.h"

#include <gtest/gtest.h>

using namespace kj::status;

TEST(StatusText, StreamFormat) {
    EXPECT_EQ(StreamFormatText(44, 128, 2), "44kHz 128kBits/Sec Stereo");
    EXPECT_EQ(StreamFormatText(22, 64, 1), "22kHz 64kBits/Sec Mono");
    EXPECT_EQ(StreamFormatText(0, 0, 0), std::nullopt); // nothing playing: the text stays
    EXPECT_EQ(StreamFormatText(48, 320, 6), std::nullopt);
    EXPECT_EQ(StreamFormatText(44, 128, -1), std::nullopt);
}

// Under a minute the seconds are shown as "00:SS"; from 60 seconds on, the minutes have no
// padding. Fractions are cut off (59.999 gives "00:59"), and negatives give "00:00".
TEST(StatusText, ElapsedIsMinutesAndSeconds) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},
        {0.5, "00:00"},
        {5, "00:05"},
        {30, "00:30"},
        {50, "00:50"},
        {59, "00:59"},
        {59.999, "00:59"},
        {60, "1:00"},
        {61, "1:01"},
        {90, "1:30"},
        {599, "9:59"},
        {600, "10:00"},
        {3599, "59:59"},
        {3600, "60:00"},
        {-0.001, "00:00"},
        {-90, "00:00"},
        {1e30, "150000000000000:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(ElapsedText(seconds), text) << seconds;
}

// True only with shuffle on and a position within a fifth of a second of the length, or past it.
// 179.9 is 0.1 short of 180 and counts; 179.7 is 0.3 short and does not.
TEST(StatusText, EndOfSongOnlyInTheLastFifthOfASecondWithShuffle) {
    EXPECT_TRUE(EndOfSong(179.9, 180, true));
    EXPECT_FALSE(EndOfSong(179.7, 180, true));
    EXPECT_FALSE(EndOfSong(179.9, 180, false));
    EXPECT_FALSE(EndOfSong(0, 0, true)); // position 0 never, even for a length of 0
    EXPECT_TRUE(EndOfSong(0.001, 0, true));
    EXPECT_TRUE(EndOfSong(181, 180, true)); // past the stated length
}

// A note is written only when the line is empty or holds the note being replaced; any other
// message is left alone.
TEST(StatusText, PlayStateNoteOnlyOnChanges) {
    EXPECT_EQ(PlayStateNote(kPlaying, kPaused, ""), "Paused");
    EXPECT_EQ(PlayStateNote(kPaused, kPaused, "Shuffle on"), std::nullopt); // not rewritten
    EXPECT_EQ(PlayStateNote(kPaused, kPlaying, "Paused"), "");
    EXPECT_EQ(PlayStateNote(kPaused, kPlaying, "Shuffle on"), std::nullopt); // another message
    EXPECT_EQ(PlayStateNote(kPlaying, kStopped, ""), "Stopped");
    EXPECT_EQ(PlayStateNote(kStopped, kPlaying, "Stopped"), "");
    EXPECT_EQ(PlayStateNote(kPlaying, 7, "x"), std::nullopt); // an unknown reply
}

// The silent note appears only on an empty line. Real output, or 0, clears only that same note.
TEST(StatusText, NoSoundOutputShowsWhileSilentInAFreeLineAndGoesWhenSoundIsBack) {
    struct Case {
        std::int64_t output;
        const char* shown;
        std::optional<std::string> note;
    };
    const Case cases[] = {
        {kSilentOutput, "", "No sound output"},
        {kSilentOutput, "No sound output", std::nullopt},
        {kSilentOutput, "Paused", std::nullopt}, // another message keeps the line
        {kSilentOutput, "Shuffle on", std::nullopt},
        {kRealOutput, "No sound output", ""},
        {kRealOutput, "", std::nullopt},
        {kRealOutput, "Paused", std::nullopt},
        {0, "No sound output", ""}, // a player that cannot say brings no note
        {0, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundOutputNote(c.output, c.shown), c.note) << c.output << " " << c.shown;
}
