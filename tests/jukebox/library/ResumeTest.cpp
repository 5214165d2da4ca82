/*
 * Tests saving the last song and resuming it. LastSongToSave takes the player's current position
 * and returns the path of the entry before it, or an empty string when the position is outside 1
 * to the playlist size. ResumeEntry finds the first exact match of a saved path and returns its
 * index plus one, so the two make a round trip. ResumeSavedSong sends the messages and reports a
 * page start through its callback.
 */
#include "jukebox/library/Resume.h"

#include "tests/jukebox/library/Recorder.h"

#include <gtest/gtest.h>

using namespace kj::library;
using Names = std::vector<std::string>;

namespace {

Names Playlist(Position count) {
    Names entries;
    for (Position i = 0; i < count; ++i)
        entries.push_back("/m/song" + std::to_string(i) + ".mp3");
    return entries;
}

} // namespace

TEST(LastSongToSave, IsTheEntryBeforeTheCurrentOne) {
    const Names playlist = Playlist(10);
    // Positions 1 to 10 map to entries 0 to 9; 0, 11 and −1 fall outside that range and save
    // nothing.
    const std::pair<Position, std::string> cases[] = {
        {7, "/m/song6.mp3"},
        {1, "/m/song0.mp3"},
        {0, ""}, // entry 0, or no player (reply 0)
        {10, "/m/song9.mp3"},
        {11, ""},
        {-1, ""},
    };
    for (const auto& [current, saved] : cases)
        EXPECT_EQ(LastSongToSave(playlist, current), saved) << current;
    EXPECT_EQ(LastSongToSave({}, 0), "");
}

TEST(ResumeEntry, Table) {
    Names playlist = Playlist(10);
    playlist[8] = "/m/song2.mp3"; // a path that occurs twice
    const std::pair<std::string, std::optional<Position>> cases[] = {
        {"/m/song6.mp3", 7},
        {"/m/song2.mp3", 3}, // after the first occurrence
        {"/m/song0.mp3", 1},
        {"/m/SONG6.mp3", std::nullopt}, // exact case only
        {"/m/song6.mp3 ", std::nullopt},
        {"/m/gone.mp3", std::nullopt},
        {"", std::nullopt},                    // saved while the first entry played
        {"/opt/kj/jukebox.ini", std::nullopt}, // an absent key reads as the settings path
    };
    for (const auto& [saved, entry] : cases)
        EXPECT_EQ(ResumeEntry(playlist, saved), entry) << saved;
}

TEST(ResumeEntry, ShutdownThenStartReplaysTheSongThatPlayed) {
    const Names playlist = Playlist(40000); // past what a 16-bit position holds
    for (Position playing : {Position{7}, Position{1}, Position{32767}, Position{39999}})
        EXPECT_EQ(ResumeEntry(playlist, LastSongToSave(playlist, playing)), playing);
    EXPECT_EQ(ResumeEntry(playlist, LastSongToSave(playlist, 0)), std::nullopt);
}

TEST(ResumeSavedSong, MessagesAndPageStart) {
    const Names playlist = Playlist(10);
    struct Case {
        const char* name;
        std::string saved;
        std::int64_t currentReply;
        Names sent;
        std::vector<Position> pageStarts;
    };
    // When the song is found, only the play pair is sent and no page start is reported. Otherwise,
    // after COMMAND 40045 the USER 125 reply is passed on as the page start when it lies from 0 to
    // size − 1, so a reply of 10 reports nothing.
    const Case cases[] = {
        {"saved song found", "/m/song6.mp3", 4, {"USER 121 w=7", "COMMAND 40045"}, {}},
        {"none saved", "", 4, {"COMMAND 40045", "USER 125 w=0"}, {4}},
        {"no player", "/m/gone.mp3", 0, {"COMMAND 40045", "USER 125 w=0"}, {0}},
        {"reply beyond the playlist", "", 10, {"COMMAND 40045", "USER 125 w=0"}, {}},
    };
    for (const Case& c : cases) {
        kj::test::Recorder r;
        r.reply = c.currentReply;
        std::vector<Position> pageStarts;
        const auto resumed = ResumeSavedSong(playlist, c.saved, r.messages(),
                                             [&](Position p) { pageStarts.push_back(p); });
        // The return is checked against ResumeEntry for the same saved path.
        EXPECT_EQ(resumed, ResumeEntry(playlist, c.saved)) << c.name;
        EXPECT_EQ(r.sent, c.sent) << c.name;
        EXPECT_EQ(pageStarts, c.pageStarts) << c.name;
    }
    kj::test::Recorder r;
    std::vector<Position> pageStarts;
    ResumeSavedSong({}, "", r.messages(), [&](Position p) { pageStarts.push_back(p); });
    EXPECT_TRUE(pageStarts.empty()); // an empty playlist has no entry 0
}
