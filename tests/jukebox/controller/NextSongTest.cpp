// "HandOverEarly": the song that follows, decided by the jukebox's own rules and handed to the
// player before the end, through the controller with a scripted player. What is heard is tested
// against the real player (tests/jukebox/keys/CrossfadeTest.cpp).
#include "tests/jukebox/controller/ControllerFixture.h"

#include <sstream>

using namespace kj;
using namespace kj::test;

namespace {

std::string Text(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

std::string HandOver(std::int64_t entry) {
    return "user " + std::to_string(entry) + " " + std::to_string(pm::kHandOver);
}

class NextSong : public ControllerTest {
protected:
    // Songs of 30 s, entry 0 playing, shuffle on with "3" (entry 2) the only song in the pool;
    // `ini` of section "Kestrivane".
    void Start(const std::string& ini, bool takes = true) {
        Make(4, "[Kestrivane]\n" + ini);
        control_->SetUpVenue();
        link_->player.takesHandOver = takes;
        link_->player.state = pm::state::kPlaying;
        link_->player.lengthSeconds = 30;
        Model().RandomList.addItem("3");
        Press(Command::ShuffleToggle);
        link_->calls.clear();
    }
    // A round of the poll `seconds` into the song.
    void PollAt(double seconds) {
        link_->player.positionMs = std::int64_t(seconds * 1000);
        Poll();
    }
    // The player begins the song handed to it (the crossfade starts).
    void HandedSongBegins() {
        link_->player.current = link_->player.handed;
        link_->player.handed = -1;
        PollAt(0.5);
    }
    std::vector<std::string> Pool() { return Model().RandomList.items(); }
};

// Handed over from 4 s to 2 s before the fade (with no crossfade, the end), once; nothing is
// started at the end; the page follows the song when it begins, and the pool loses its number
// once. Without the setting nothing is handed over and the end starts the song as before.
TEST_F(NextSong, TheRandomSongIsHandedOverAndNotStartedAtTheEnd) {
    Start("HandOverEarly=1\n");
    PollAt(25.5);
    EXPECT_EQ(link_->Sent(), Calls{}) << "not yet";
    PollAt(26.5);
    EXPECT_EQ(link_->Sent(), Calls{HandOver(2)});
    EXPECT_EQ(Pool(), std::vector<std::string>{});
    PollAt(27.5);
    PollAt(29.9);
    EXPECT_EQ(link_->Sent(), Calls{HandOver(2)}) << "once, and nothing started at the end";
    HandedSongBegins();
    EXPECT_EQ(Model().PageStart(), 2);
    EXPECT_EQ(view_.nowTitle, "Song 3");
    EXPECT_EQ(link_->Sent(), Calls{HandOver(2)});

    Start("");
    PollAt(26.5);
    PollAt(29.9);
    EXPECT_EQ(link_->Sent(), (Calls{SetCurrent(3), Cmd(pm::kPrevious)}));
}

// A player that does not take it (the MPD bridge), or that lets it go (a stop, a file it cannot
// open), gets the song started at the end as before; the number was back in the pool meanwhile.
// One try a song: it is not handed over again.
TEST_F(NextSong, APlayerThatDoesNotKeepItGetsTheSongAtTheEnd) {
    for (const bool takes : {false, true}) {
        SCOPED_TRACE(takes);
        Start("HandOverEarly=1\n", takes);
        PollAt(27);
        if (takes)
            link_->player.handed = -1; // let go
        PollAt(28);
        EXPECT_EQ(Pool(), std::vector<std::string>{"3"});
        PollAt(29.9);
        EXPECT_EQ(link_->Sent(), (Calls{HandOver(2), SetCurrent(3), Cmd(pm::kPrevious)}));
        EXPECT_EQ(Pool(), std::vector<std::string>{});
    }
}

// A crossfade of 6 s read from the player's own settings: handed over 6 s earlier.
TEST_F(NextSong, ThePlayersCrossfadeComesFirst) {
    fs::create_directories(folder_ / "player");
    std::ofstream(folder_ / "player" / "winamp.ini") << "[Winamp]\nCrossfadeSeconds=6\n";
    Start("HandOverEarly=1\nWinampPath=" + (folder_ / "player").string() + "\n");
    PollAt(19.5);
    EXPECT_EQ(link_->Sent(), Calls{});
    PollAt(20.5);
    EXPECT_EQ(link_->Sent(), Calls{HandOver(2)});
}

// A song chosen in between plays instead, and the number goes back; the pause key withdraws it
// and, once the song plays on, it is handed over again.
TEST_F(NextSong, AChosenSongOrThePauseKeyWithdrawsIt) {
    Start("HandOverEarly=1\n");
    PollAt(27);
    Model().CurrentCard = 1;
    Press(Command::Enter); // entry 1
    EXPECT_EQ(link_->player.current, 1);
    PollAt(3);
    EXPECT_EQ(Pool(), std::vector<std::string>{"3"});
    EXPECT_EQ(link_->player.handed, -1);

    Start("HandOverEarly=1\n");
    PollAt(27);
    Press(Command::Pause);
    EXPECT_EQ(Pool(), std::vector<std::string>{"3"});
    EXPECT_EQ(link_->player.handed, -1);
    PollAt(27.1); // paused: nothing
    Press(Command::Pause);
    PollAt(27.2);
    EXPECT_EQ(link_->player.handed, 2);
    EXPECT_EQ(link_->Sent(),
              (Calls{HandOver(2), HandOver(-1), Cmd(pm::kPause), Cmd(pm::kPause), HandOver(2)}));
}

// With requests waiting the first is handed over; it leaves the queue (and its file) when it
// begins, once. Removed by the staff before that, it is withdrawn and the next one handed over;
// a request queued after the hand-over waits for the song after.
TEST_F(NextSong, TheFirstRequestIsHandedOverAndLeavesTheQueueWhenItBegins) {
    Start("HandOverEarly=1\nQueue=1\n");
    const auto& playlist = link_->player.playlist;
    control_->RequestSong(playlist[3], false);
    control_->RequestSong(playlist[1], false);
    PollAt(27);
    ASSERT_EQ(link_->player.handed, 3);
    EXPECT_TRUE(control_->RemoveRequest(1));
    EXPECT_EQ(link_->player.handed, -1);
    PollAt(27.1);
    ASSERT_EQ(link_->player.handed, 1);
    control_->RequestSong(playlist[2], false);
    PollAt(29.9);
    HandedSongBegins();
    EXPECT_EQ(link_->player.current, 1);
    ASSERT_EQ(Model().venue.Queue().Requests().size(), 1u);
    EXPECT_EQ(Model().venue.Queue().Requests().front().entry, 2);
    EXPECT_EQ(Text(folder_ / "queue.m3u"), playlist[2] + "\n");
    EXPECT_EQ(Pool(), std::vector<std::string>{"3"}) << "no random song was drawn";
    EXPECT_EQ(link_->Sent(), (Calls{HandOver(3), HandOver(-1), HandOver(1)}));
}

} // namespace
