// The rules of the player keys, typed numbers, shuffle and the poll's following of the player,
// through the controller with a scripted player and a recording view.
#include "tests/jukebox/controller/ControllerFixture.h"

#include <algorithm>

using namespace kj;
using namespace kj::test;

namespace {

class PlayRules : public ControllerTest {
protected:
    // The song of entry `entry` plays (the player's "play" on it).
    void Playing(std::int64_t entry) {
        link_->player.current = entry;
        link_->player.state = pm::state::kPlaying;
    }
    void Type(const std::string& digits) {
        for (const char d : digits)
            Press(Command::Digit, d);
    }
    std::string Song(std::int64_t entry) const { return "Song " + std::to_string(entry + 1); }
};

TEST_F(PlayRules, PauseAndEnterOnOneKeyPauses) {
    Make(2);
    Model().JPause = "80";
    Model().Jenter = "80";
    Model().ReadKeyMap();
    Playing(0);
    control_->KeyDown(80, 0, false);
    EXPECT_EQ(link_->Sent(), Calls{Cmd(pm::kPause)});
    EXPECT_EQ(link_->player.state, pm::state::kPaused);
    EXPECT_TRUE(view_.frame);
    control_->KeyDown(80, 0, false);
    EXPECT_EQ(link_->player.state, pm::state::kPlaying);
}

TEST_F(PlayRules, EnterPlaysTheSelectedCardAndThePollLeavesThePage) {
    Make(3);
    Press(Command::Down);
    ASSERT_EQ(Model().CurrentCard, 1);
    Press(Command::Enter);
    EXPECT_EQ(link_->player.current, 1);
    EXPECT_EQ(link_->player.state, pm::state::kPlaying);
    EXPECT_EQ(view_.nowTitle, "Song 2");
    EXPECT_EQ(view_.nowArtist, "Ann");
    EXPECT_EQ(Model().OldTitle.text(), link_->TitleNow());

    // The poll sees the title it was told of: the page and the frame stay where the user is.
    Poll();
    Poll();
    EXPECT_EQ(Model().CurrentCard, 1);
    EXPECT_EQ(Model().PageStart(), 0);

    // Enter on an empty card plays nothing.
    link_->player.state = pm::state::kPaused;
    for (int i = 0; i < 3; ++i)
        Press(Command::Down);
    ASSERT_EQ(Model().CurrentCard, 4);
    link_->calls.clear();
    view_.frame = false;
    Press(Command::Enter);
    EXPECT_EQ(link_->Sent(), Calls{});
    EXPECT_EQ(link_->player.state, pm::state::kPaused);
    EXPECT_TRUE(view_.frame);
}

TEST_F(PlayRules, NextAndPreviousKeysStepThePlayer) {
    Make(3);
    Playing(0);
    Press(Command::NextSong);
    EXPECT_EQ(link_->player.current, 1);
    EXPECT_EQ(link_->TitleNow(), link_->player.playlist[1]);
    EXPECT_TRUE(view_.frame);
    Press(Command::NextSong);
    Press(Command::PrevSong);
    EXPECT_EQ(link_->Sent(), (Calls{Cmd(pm::kNext), Cmd(pm::kNext), Cmd(pm::kPrevious)}));
    EXPECT_EQ(link_->player.current, 1);
    EXPECT_EQ(link_->player.state, pm::state::kPlaying);
}

TEST_F(PlayRules, TypedNumberJumps) {
    struct Case {
        int entries;
        std::string typed;
        int playing; // the player's entry afterwards
    };
    const Case cases[] = {
        {20, "12", 11},                 // set position 12, then previous: the card numbered 12
        {12, "12", 11},                 // not below the count: the last entry
        {12, "15", 11},                 // beyond the list: the last entry
        {20, std::string(30, '9'), 19}, // 30 digits: the last entry
        {20, "3", 2},
    };
    for (const Case& c : cases) {
        Make(c.entries);
        link_->player.state = pm::state::kStopped;
        Press(Command::Call);
        Type(c.typed);
        Press(Command::Call);
        EXPECT_FALSE(Model().IsSearching);
        EXPECT_EQ(link_->player.current, c.playing) << c.entries << " entries, typed " << c.typed;
        EXPECT_EQ(link_->player.state, pm::state::kPlaying) << c.typed;
        EXPECT_EQ(view_.nowTitle, Song(c.playing)) << c.typed;
        EXPECT_EQ(Model().JumpString.text(), c.typed); // kept after the jump
    }
}

// A typed number moves the page to its song at once, the song already playing included.
TEST_F(PlayRules, TypedNumberOfThePlayingSongMovesThePageToIt) {
    Make(20);
    Playing(5);
    for (const char* typed : {"6", "9"}) {
        Model().PlayList1.setCurrentIndex(12);
        Model().CurrentCard = 3;
        view_.nowTitle.clear();
        Press(Command::Call);
        Type(typed);
        Press(Command::Call);
        const int entry = std::stoi(typed) - 1;
        EXPECT_EQ(link_->player.current, entry);
        EXPECT_EQ(Model().PageStart(), entry) << typed;
        EXPECT_EQ(Model().CurrentCard, 0);
        EXPECT_EQ(view_.nowTitle, Song(entry));
        EXPECT_EQ(Model().OldTitle.text(), link_->TitleNow());
    }
}

// A cycle of the pool plays every song once, the last song last, and the page and the
// now-playing lines name the song that plays.
TEST_F(PlayRules, ShuffleNextPlaysEverySongOnceAndTheScreenNamesIt) {
    Make(3);
    Playing(0);
    Press(Command::ShuffleToggle);
    ASSERT_EQ(Model().RandomList.count(), 4);
    Model().CurrentCard = 6;

    std::vector<int> played;
    for (int i = 0; i < 3; ++i) {
        view_.frame = true;
        Press(i % 2 ? Command::PrevSong : Command::NextSong);
        const int entry = int(link_->player.current);
        played.push_back(entry);
        EXPECT_EQ(link_->player.state, pm::state::kPlaying);
        EXPECT_EQ(Model().PageStart(), entry);
        EXPECT_EQ(Model().CurrentCard, 0);
        EXPECT_EQ(view_.nowTitle, Song(entry));
        EXPECT_EQ(view_.nowArtist, "Ann");
        EXPECT_FALSE(view_.frame) << "the frame goes a moment later";
    }
    EXPECT_EQ(played.back(), 2) << "the top number is drawn only when it is alone";
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Model().RandomList.count(), 0) << "0, which names no song, left the pool on the way";
    Press(Command::NextSong); // refilled: 0..3, and a song plays
    EXPECT_GE(Model().RandomList.count(), 2);
    EXPECT_EQ(Model().PageStart(), link_->player.current);
}

// With two numbers the first is drawn: a number that names no song leaves the pool and the one
// after it plays. "3" is the last of three songs.
TEST_F(PlayRules, ShuffleNextPlaysTheDrawnSongEvenTheLast) {
    struct Case {
        std::vector<std::string> pool;
        int entry;
    };
    const Case cases[] = {{{"3"}, 2}, {{"50", "3"}, 2}, {{"0", "2"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pool.front());
        Make(3);
        Playing(1);
        for (const std::string& v : c.pool)
            Model().RandomList.addItem(v);
        Press(Command::ShuffleToggle);
        Press(Command::NextSong);
        EXPECT_TRUE(Model().RandomList.items().empty());
        EXPECT_EQ(link_->player.current, c.entry);
        EXPECT_EQ(link_->player.state, pm::state::kPlaying);
        EXPECT_EQ(view_.nowTitle, Song(c.entry));
        // The poll agrees with what the key showed.
        Poll();
        EXPECT_EQ(Model().OldTitle.text(), link_->TitleNow());
        EXPECT_EQ(Model().PageStart(), c.entry);
        EXPECT_EQ(view_.nowTitle, Song(c.entry));
    }
}

TEST_F(PlayRules, EmptyPlaylistTakesEveryKey) {
    Make(0);
    const browser::KeyCommand all[] = {{Command::Call},          {Command::VisToggle},
                                       {Command::RepeatToggle},  {Command::Pause},
                                       {Command::PrevSong},      {Command::NextSong},
                                       {Command::Enter},         {Command::Up},
                                       {Command::Down},          {Command::PrevPage},
                                       {Command::NextPage},      {Command::Right},
                                       {Command::Left},          {Command::Digit, '0'},
                                       {Command::Digit, '9'},    {Command::Call},
                                       {Command::ShuffleToggle}, {Command::NextSong},
                                       {Command::PrevSong},      {Command::ShuffleToggle}};
    for (int round = 0; round < 3; ++round)
        for (const browser::KeyCommand& k : all) {
            control_->Press(k);
            ASSERT_GE(Model().CurrentCard, 0);
            ASSERT_LE(Model().CurrentCard, 9);
        }
    Press(Command::VolUp);
    Press(Command::VolDown);
    EXPECT_EQ(Model().PlayList1.currentIndex(), -1);
    EXPECT_FALSE(view_.closed);
    Press(Command::Escape);
    EXPECT_TRUE(view_.closed);
}

TEST_F(PlayRules, FirstTickFollowsTheSongThePlayerPlays) {
    Make(4);
    Playing(2);
    link_->player.positionMs = 1000;
    Model().OldTitle = std::string();
    Model().CurrentCard = 7;
    view_.frame = true;
    Poll();
    EXPECT_EQ(Model().OldTitle.text(), link_->TitleNow());
    EXPECT_EQ(Model().PlayList1.currentIndex(), 2);
    EXPECT_EQ(Model().CurrentCard, 0);
    EXPECT_EQ(view_.selection, 0);
    EXPECT_EQ(view_.nowTitle, "Song 3");
    EXPECT_EQ(view_.nowArtist, "Ann");
    EXPECT_FALSE(view_.frame) << "the frame goes a moment later";
    EXPECT_EQ(view_.format, "44kHz 128kBits/Sec Stereo");
    EXPECT_EQ(view_.elapsed, "00:01");

    // The same title again is no change: the page the user moved to stays.
    Model().PlayList1.setCurrentIndex(0);
    Model().CurrentCard = 4;
    Poll();
    EXPECT_EQ(Model().PlayList1.currentIndex(), 0);
    EXPECT_EQ(Model().CurrentCard, 4);

    // A song started behind the jukebox's back is followed.
    Playing(0);
    Poll();
    EXPECT_EQ(Model().PlayList1.currentIndex(), 0);
    EXPECT_EQ(Model().CurrentCard, 0);
}

TEST_F(PlayRules, StreamFormatStaysWhileNothingPlays) {
    Make(1);
    link_->player.state = pm::state::kStopped;
    link_->player.format = {0, 0, 0};
    Poll();
    EXPECT_EQ(view_.status, "Stopped");
    Poll();
    EXPECT_EQ(view_.format, ""); // channels 0: the text stays
    EXPECT_EQ(view_.elapsed, "00:00");

    // The note goes when playing starts.
    Playing(0);
    link_->player.format = {44, 128, 2};
    Poll();
    EXPECT_EQ(view_.format, "44kHz 128kBits/Sec Stereo");
    EXPECT_EQ(view_.status, "");
}

TEST_F(PlayRules, WithoutShuffleTheEndOfASongLeavesThePool) {
    Make(2);
    Model().RandomList.addItem("1");
    Model().RandomList.addItem("2");
    Playing(0);
    link_->player.lengthSeconds = 3;
    link_->player.positionMs = 2900; // its end is coming
    Poll();
    EXPECT_EQ(link_->Sent(), Calls{}) << "no random song without shuffle";
    // The player moves on by itself, and the page follows it.
    Playing(1);
    link_->player.positionMs = 0;
    Poll();
    EXPECT_EQ(Model().PlayList1.currentIndex(), 1);
    EXPECT_EQ(Model().RandomList.count(), 2);
}

} // namespace
