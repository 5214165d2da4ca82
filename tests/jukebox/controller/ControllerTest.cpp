// The jukebox's rules through its controller alone: a scripted player behind the link records
// every exchange, and a recording view what would be shown. No window, no player process.
#include "jukebox/core/Settings.h"
#include "tests/jukebox/controller/ControllerFixture.h"

using namespace kj;
using namespace kj::test;

namespace {

// Each case builds a fresh 25-song jukebox, so no state is carried from one press to the next.
// VolDown sends its command, but VolUp sends nothing on a fresh jukebox. Pause, next, previous and
// down show the frame, while the volume keys, shuffle and next page do not.
TEST_F(ControllerTest, EachKeyCommandSendsItsMessagesAndShowsItsStatus) {
    const struct {
        const char* name;
        Command command;
        Calls sent;
        std::string status;
        // Moment marks a brief message, as for the repeat toggle; Shown marks one that stays.
        StatusFor lasts;
        bool frame;
    } cases[] = {
        {"repeat",
         Command::RepeatToggle,
         {Cmd(pm::kRepeat)},
         "Repeat Toggle",
         StatusFor::Moment,
         false},
        {"pause", Command::Pause, {Cmd(pm::kPause)}, "", StatusFor::Shown, true},
        {"next", Command::NextSong, {Cmd(pm::kNext)}, "", StatusFor::Shown, true},
        {"previous", Command::PrevSong, {Cmd(pm::kPrevious)}, "", StatusFor::Shown, true},
        {"volume down", Command::VolDown, {Cmd(pm::kVolumeDown)}, "", StatusFor::Shown, false},
        {"volume up at the top", Command::VolUp, {}, "", StatusFor::Shown, false},
        {"shuffle", Command::ShuffleToggle, {}, "Shuffle on", StatusFor::Shown, false},
        {"down", Command::Down, {}, "", StatusFor::Shown, true},
        {"next page", Command::NextPage, {}, "", StatusFor::Shown, false},
    };
    for (const auto& c : cases) {
        Make(25);
        Press(c.command);
        EXPECT_EQ(link_->Sent(), c.sent) << c.name;
        EXPECT_EQ(control_->Status(), c.status) << c.name;
        EXPECT_EQ(view_.status, c.status) << c.name;
        EXPECT_EQ(view_.statusLasts, c.lasts) << c.name;
        EXPECT_EQ(view_.frame, c.frame) << c.name;
        // Whatever the key, the view's selection must equal the model's CurrentCard.
        EXPECT_EQ(view_.selection, Model().CurrentCard) << c.name; // the frame follows every key
    }
}

TEST_F(ControllerTest, VisualizerKeyStepsTheModeRoundAndEscapeClosesUnlessTyping) {
    Make(5);
    // The mode steps up by one and wraps from 9 back to 0.
    for (const auto& [from, to] : {std::pair{0, 1}, {8, 9}, {9, 0}}) {
        view_.mode = from;
        Press(Command::VisToggle);
        EXPECT_EQ(view_.mode, to) << from;
    }
    // With a number begun by the call key, the first Escape only drops the number. The second
    // Escape closes the view.
    Press(Command::Call); // a number begun: escape ends it
    Press(Command::Escape);
    EXPECT_FALSE(view_.closed);
    Press(Command::Escape);
    EXPECT_TRUE(view_.closed);
}

// Enter and click must send the same messages for the same card. Card 3 sends SetCurrent(4) then
// Previous, and the player ends on entry 3. Card 4 is the last of five songs, so it sends Last
// then PlayCurrent instead. Card 7 is past the end: nothing is sent and no cover is shown.
// Afterwards Enter leaves CurrentCard at 7, while the click leaves it at 0.
TEST_F(ControllerTest, EnterAndClickPlayACardOneWay) {
    const struct {
        const char* name;
        bool click;
        int card;
        Calls sent;
    } cases[] = {
        {"enter", false, 3, {SetCurrent(4), Cmd(pm::kPrevious)}},
        {"click", true, 3, {SetCurrent(4), Cmd(pm::kPrevious)}},
        {"enter on the last entry", false, 4, {Cmd(pm::kLast), Cmd(pm::kPlayCurrent)}},
        {"click on the last entry", true, 4, {Cmd(pm::kLast), Cmd(pm::kPlayCurrent)}},
        {"enter past the end", false, 7, {}},
        {"click past the end", true, 7, {}},
    };
    for (const auto& c : cases) {
        Make(5);
        if (c.click) {
            control_->ClickCard(c.card);
        } else {
            // Enter plays the card under the frame, so the card is set on the model first.
            Model().CurrentCard = std::int16_t(c.card);
            control_->Enter();
        }
        EXPECT_EQ(link_->Sent(), c.sent) << c.name;
        EXPECT_EQ(view_.frame, !c.click) << c.name; // a click moves the frame without showing it
        if (c.sent.empty()) {
            EXPECT_TRUE(view_.covers.empty()) << c.name;
            EXPECT_EQ(Model().CurrentCard, c.click ? 0 : c.card) << c.name;
            continue;
        }
        EXPECT_EQ(link_->player.current, c.card) << c.name;
        EXPECT_EQ(view_.nowTitle, "Song " + std::to_string(c.card + 1)) << c.name;
        EXPECT_EQ(view_.nowArtist, "Ann") << c.name;
        EXPECT_EQ(view_.covers, Calls{link_->player.playlist[std::size_t(c.card)]}) << c.name;
        // The title the player shows now is this song's: the poll sees no change of its own.
        EXPECT_EQ(Model().OldTitle.text(), link_->TitleNow()) << c.name;
    }
}

TEST_F(ControllerTest, TypedNumberPlaysItsEntryAndThePageFollows) {
    Make(25);
    Press(Command::Call);
    Press(Command::Digit, '1');
    Press(Command::Digit, '2');
    Press(Command::Call);
    // The typed number counts from 1. For "12", SetCurrent(12) then Previous plays entry 11. The
    // page then starts at entry 11, with the frame on card 0.
    EXPECT_EQ(link_->Sent(), (Calls{SetCurrent(12), Cmd(pm::kPrevious)}));
    EXPECT_EQ(link_->player.current, 11);
    EXPECT_EQ(Model().PageStart(), 11);
    EXPECT_EQ(view_.selection, 0);
    EXPECT_EQ(view_.nowTitle, "Song 12");
}

// The player has moved to entry 12 on its own. The poll turns the page to start there and moves
// the frame from card 4 to card 0. A position of 65000 ms is shown as "1:05".
TEST_F(ControllerTest, PollFollowsTheSongThePlayerMovedToAndShowsTimeAndFormat) {
    Make(25);
    link_->player.current = 12;
    link_->player.positionMs = 65'000;
    Model().CurrentCard = 4;
    Poll();
    EXPECT_EQ(link_->polls.size(), 1u);
    EXPECT_EQ(Model().PageStart(), 12);
    EXPECT_EQ(Model().CurrentCard, 0);
    EXPECT_EQ(view_.selection, 0);
    EXPECT_EQ(view_.nowTitle, "Song 13");
    EXPECT_EQ(view_.elapsed, "1:05");
    EXPECT_EQ(control_->Elapsed(), "1:05");
    EXPECT_EQ(view_.format, "44kHz 128kBits/Sec Stereo");
    // The next round asks with what was shown.
    control_->PollTick();
    EXPECT_EQ(link_->polls.back().title, link_->TitleNow());
    EXPECT_EQ(link_->polls.back().elapsed, "1:05");
}

// A paused or stopped state puts its word on the status line. Resuming play clears only that word.
// A message set by other code, such as "Shuffle on", is kept.
TEST_F(ControllerTest, PollNotesAHaltOnTheStatusLineAndClearsItOnResume) {
    Make(5);
    link_->player.state = pm::state::kPaused;
    Poll();
    EXPECT_EQ(control_->Status(), "Paused");
    link_->player.state = pm::state::kPlaying;
    Poll();
    EXPECT_EQ(control_->Status(), "");
    // Another message is left as it is when playing resumes.
    link_->player.state = pm::state::kStopped;
    Poll();
    EXPECT_EQ(control_->Status(), "Stopped");
    control_->ShowStatus("Shuffle on");
    link_->player.state = pm::state::kPlaying;
    Poll();
    EXPECT_EQ(control_->Status(), "Shuffle on");
}

// A player that does not answer leaves the view open, and PlayerAnswers turns false. A player that
// is gone closes the view and stops the polling.
TEST_F(ControllerTest, PollOfAPlayerThatHasGoneClosesAndOfASlowOneWaits) {
    Make(5);
    link_->player.answers = false;
    Poll();
    EXPECT_FALSE(view_.closed);
    EXPECT_FALSE(control_->PlayerAnswers());
    link_->player.gone = true;
    view_.polling = true;
    Poll();
    EXPECT_TRUE(view_.closed);
    EXPECT_FALSE(view_.polling);
}

// The answer arrives after the click and names entry 6. Since the jukebox started that song
// itself, the page stays at 0 and the frame stays on card 6.
TEST_F(ControllerTest, ARoundAskedBeforeTheJukeboxStartedASongIsNotTakenForAChange) {
    Make(25);
    control_->PollTick(); // asked with the title of entry 0
    control_->ClickCard(6);
    link_->AnswerPoll(); // brings entry 6, which the jukebox started itself
    EXPECT_EQ(Model().PageStart(), 0);
    EXPECT_EQ(Model().CurrentCard, 6);
}

// With Queue=1, Enter while entry 0 plays queues entry 5 instead of playing it. Nothing is sent,
// the counts and the card's "(1)" appear, and queue.m3u is written. When the player reports
// stopped, the next poll plays the request with SetCurrent(6) and Previous. The page then starts
// at entry 5, and the queue is left empty.
TEST_F(ControllerTest, QueuedRequestWaitsAndPlaysWhenTheSongEnds) {
    Make(25, "[Kestrivane]\nQueue=1\n");
    control_->SetUpVenue();
    Model().CurrentCard = 5;
    control_->Enter(); // entry 0 plays: entry 5 waits
    EXPECT_EQ(link_->Sent(), Calls{});
    EXPECT_NE(view_.counts, "");
    EXPECT_TRUE(view_.cards[5].number.endsWith("(1)")) << "the place shows on the card";
    EXPECT_TRUE(fs::exists(folder_ / "queue.m3u"));

    link_->player.state = pm::state::kStopped; // the song ended
    Poll();
    EXPECT_EQ(link_->Sent(), (Calls{SetCurrent(6), Cmd(pm::kPrevious)}));
    EXPECT_EQ(Model().PageStart(), 5);
    EXPECT_TRUE(Model().venue.Queue().Requests().empty());
}

// With Credits=1 and no coin, Enter sends nothing and shows "Insert coin" briefly, and
// StatusExpired clears it. The first coin press counts. The press at 130 has its repeat flag set
// and adds nothing. One credit plays one song and is spent.
TEST_F(ControllerTest, CreditsRefuseUntilACoinAndTheRefusalIsBrief) {
    Make(25, "[Kestrivane]\nCredits=1\nSongsPerCoin=1\n");
    control_->SetUpVenue();
    control_->Enter();
    EXPECT_EQ(link_->Sent(), Calls{});
    EXPECT_EQ(control_->Status(), "Insert coin");
    EXPECT_EQ(view_.statusLasts, StatusFor::Moment);
    control_->StatusExpired();
    EXPECT_EQ(view_.status, "");

    control_->Press({Command::Coin}, 100, false);
    control_->Press({Command::Coin}, 130, true); // a repeat of the key held down: no coin
    EXPECT_EQ(Model().venue.Credits(), 1);
    control_->Enter();
    EXPECT_EQ(link_->Sent(), (Calls{SetCurrent(1), Cmd(pm::kPrevious)}));
    EXPECT_EQ(Model().venue.Credits(), 0);
}

// Shutdown limits the wait to 400, has the player write its playlist, posts close, lifts the limit
// and reaps the process. When the last poll went unanswered, the write is posted instead of sent.
// The second call sends nothing more.
TEST_F(ControllerTest, ShutdownSavesTheStateAndEndsThePlayerWhetherItAnswersOrNot) {
    const struct {
        bool answers;
        Calls sent;
    } cases[] = {
        {true,
         {"limit 400", "user 0 " + std::to_string(pm::kWritePlaylist), "post close", "limit none",
          "reap"}},
        {false, {"limit 400", "post write", "post close", "limit none", "reap"}},
    };
    for (const auto& c : cases) {
        Make(25);
        control_->ClickCard(7); // entry 7 plays
        view_.mode = 4;
        link_->player.answers = c.answers;
        Poll(); // the player's last round: answered, or not
        link_->calls.clear();
        control_->Shutdown();
        control_->Shutdown(); // once only
        EXPECT_EQ(link_->Sent(), c.sent) << c.answers;
        EXPECT_TRUE(control_->ShutDown());
        EXPECT_EQ(view_.calls.back(), "end 0");
        const fs::path ini = folder_ / "jukebox.ini";
        // The saved state is read back from jukebox.ini under "dont tamper with": the last song,
        // the visualizer mode 4, and shuffle off.
        EXPECT_EQ(ReadSetting(ini, "dont tamper with", "LastSong", 300), link_->player.playlist[6])
            << c.answers;
        EXPECT_EQ(ReadSetting(ini, "dont tamper with", "VisNum", 300), "4");
        EXPECT_EQ(ReadSetting(ini, "dont tamper with", "Shuffle", 300), "0");
        view_.ending = false;
    }
}

// Built with start set to false, Shutdown sends nothing and ShutDown stays false.
TEST_F(ControllerTest, AJukeboxBuiltWithoutTheStartUpSavesNothing) {
    Make(5, {}, false);
    control_->Shutdown();
    EXPECT_EQ(link_->calls, Calls{});
    EXPECT_FALSE(control_->ShutDown());
}

// Without Index=1, Boot creates no catalog and no library.db. With it, indexing runs beside the
// poll. The test polls up to 1000 times at 5 ms intervals until all 12 songs are found. It then
// polls up to 200 more times until the "Indexing" status is gone. Every progress message must
// report a total of 12.
TEST_F(ControllerTest, IndexIsKeptFromTheBootOnOnlyWhenSwitchedOn) {
    for (const bool on : {false, true}) {
        const std::string music = (folder_ / "music").string();
        Make(12, "[Kestrivane]\nWinampPath=" + folder_.string() + "\nDirs=" + music + "\n" +
                     (on ? "Index=1\n" : ""));
        EXPECT_EQ(control_->Catalog(), nullptr);
        control_->Boot();
        EXPECT_FALSE(view_.closed);
        if (!on) {
            EXPECT_EQ(control_->Catalog(), nullptr);
            EXPECT_FALSE(fs::exists(folder_ / "library.db"));
            continue;
        }
        ASSERT_NE(control_->Catalog(), nullptr);
        // The worker runs beside the poll; each tick shows its progress until it is done.
        for (int i = 0; i < 1000 && control_->Catalog()->Search("ann song", 100).size() < 12; ++i) {
            Poll();
            ::usleep(5000);
        }
        EXPECT_EQ(control_->Catalog()->Search("ann song", 100).size(), 12u);
        EXPECT_EQ(control_->Catalog()->Search("song 7", 100).at(0).title, "Song 7");
        for (int i = 0; i < 200 && view_.status.rfind("Indexing", 0) == 0; ++i) {
            Poll();
            ::usleep(5000);
        }
        EXPECT_EQ(view_.status.rfind("Indexing", 0), std::string::npos) << view_.status;
        for (const std::string& call : view_.calls) {
            if (call.rfind("status Indexing", 0) == 0) {
                EXPECT_TRUE(call.find(" of 12") != std::string::npos) << call;
            }
        }
    }
}

} // namespace
