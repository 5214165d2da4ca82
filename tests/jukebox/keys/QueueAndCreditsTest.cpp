// A jukebox in a venue, against the real player where songs must really end: requests wait for the
// song that plays, follow it in order, survive a restart; doubles and a full queue are refused;
// credits gate the requests and the coin key buys them.
#include "jukebox/statusline/StatusLine.h"
#include "platform/messages/PlayerMessageTable.h"
#include "tests/jukebox/keys/KeysFixture.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kj::test {
namespace {

bool EndsWith(const QString& text, const char* end) {
    return text.endsWith(QString::fromUtf8(end));
}

// The window with the real player (or, `scripted`, a scripted one behind its link), the venue set
// up from `settings` of section "Kestrivane".
class QueueTest : public KeysTest {
protected:
    void StartVenue(const std::vector<std::string>& songs, const std::string& settings,
                    bool scripted = false) {
        WriteFile((folder_ / "jukebox.ini").string(), "[Kestrivane]\n" + settings);
        if (scripted)
            StartScripted(songs);
        else
            StartPlayer(songs);
        form_->Control().SetUpVenue();
    }
    std::string QueueFile() const { return ReadFile((folder_ / "queue.m3u").string()); }
    std::vector<std::int64_t> Waiting() const {
        std::vector<std::int64_t> entries;
        for (const venue::Request& r : form_->Model().venue.Queue().Requests())
            entries.push_back(r.entry);
        return entries;
    }
    // The venue's counts show under the status line, whatever message it shows.
    bool CountsShow(const char* counts) {
        const bool shown = Spin(
            [&] {
                return statusline::VenueCounts(form_->Model().venue) == counts &&
                       form_->View().lblCounts.caption().toStdString() == counts;
            },
            2000);
        EXPECT_TRUE(shown) << form_->View().lblCounts.caption().toStdString();
        return shown;
    }
};

TEST_F(QueueTest, RequestsWaitForTheSongToEndThenPlayInOrder) {
    const std::vector<std::string> songs = {SongTitled("Intro", 6), SongTitled("Ay", 3),
                                            SongTitled("Bee"), SongTitled("Cee")};
    StartVenue(songs, "Queue=1\nMaxQueue=2\n");
    Form1& f = *form_;
    player_->command(40045); // entry 0 plays
    ASSERT_TRUE(Spin([&] { return player_->user(0, 104) == 1; }, 2000));

    Press(key::Down);
    Press(key::Enter); // card 1 by enter
    f.CardClicked(2);  // card 2 by a click
    EXPECT_EQ(PlayerEntry(), 0) << "a choice must not cut the song that plays";
    EXPECT_EQ(Waiting(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(f.View().lblCounts.caption(), "Queue: 2");
    EXPECT_EQ(f.Control().Status(), "");
    EXPECT_TRUE(EndsWith(f.View().lblTagNum[1].caption(), " (1)"))
        << f.View().lblTagNum[1].caption().toStdString();
    EXPECT_TRUE(EndsWith(f.View().lblTagNum[2].caption(), " (2)"));
    EXPECT_FALSE(f.View().lblTagNum[3].caption().contains('('));
    EXPECT_EQ(QueueFile(), songs[1] + "\n" + songs[2] + "\n");

    // Doubles and a full queue are refused, by every way of choosing.
    struct Refused {
        std::function<void()> choose;
        const char* message;
    };
    const Refused refused[] = {
        {[&] { Press(key::Enter); }, "Already queued"},
        {[&] { Press(key::Call), Type("1"), Press(key::Call); }, "Already queued"}, // playing
        {[&] { f.CardClicked(3); }, "Queue full"},
        {[&] { Press(key::Call), Type("4"), Press(key::Call); }, "Queue full"},
    };
    for (const Refused& r : refused) {
        r.choose();
        EXPECT_EQ(f.View().lblstatus2.caption().toStdString(), r.message);
        EXPECT_EQ(f.View().lblCounts.caption(), "Queue: 2") << "the counts show beside a message";
        EXPECT_EQ(Waiting(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(PlayerEntry(), 0);
        EXPECT_TRUE(Spin([&] { return f.View().lblstatus2.caption() == ""; }, 2000))
            << "the message goes";
        EXPECT_EQ(f.View().lblCounts.caption(), "Queue: 2");
    }

    // The song ends: the first request plays, then the second after it.
    f.View().Update.setEnabled(true);
    ASSERT_TRUE(Spin([&] { return PlayerEntry() == 1; }, 10000));
    EXPECT_EQ(Waiting(), std::vector<std::int64_t>{2});
    EXPECT_TRUE(CountsShow("Queue: 1"));
    EXPECT_EQ(f.Model().PageStart(), 1);
    EXPECT_EQ(f.View().SongNP.caption(), "Ay");
    EXPECT_EQ(QueueFile(), songs[2] + "\n");
    ASSERT_TRUE(Spin([&] { return PlayerEntry() == 2; }, 8000));
    EXPECT_TRUE(Waiting().empty());
    EXPECT_EQ(f.View().SongNP.caption(), "Bee");
    EXPECT_TRUE(CountsShow("Queue: 0"));

    // The next-song key plays the first request; with none, the player's next entry.
    Press(key::Call), Type("4"), Press(key::Call);
    f.CardClicked(1); // on the page of entry 2, card 1 is entry 3: refused
    EXPECT_EQ(Waiting(), std::vector<std::int64_t>{3});
    player_->user(1, 121), player_->command(40044); // entry 0 plays, as from the player
    Press(key::Next);
    EXPECT_EQ(PlayerEntry(), 3);
    EXPECT_EQ(f.Model().PageStart(), 3);
    EXPECT_EQ(f.View().SongNP.caption(), "Cee");
    EXPECT_TRUE(Waiting().empty());
    Press(key::Prev); // not a request: the player's previous entry
    EXPECT_EQ(PlayerEntry(), 2);
}

TEST_F(QueueTest, WithTheQueueEmptyShuffleStillPlaysARandomSongAtTheEnd) {
    const std::string song = SongTitled("Short", 2);
    StartVenue({song, song, song, song}, "Queue=1\n");
    Form1& f = *form_;
    Press(key::Shuffle);
    ASSERT_EQ(f.Model().RandomList.count(), 5);
    player_->command(40045);
    f.View().Update.setEnabled(true);
    ASSERT_TRUE(Spin([&] { return f.Model().RandomList.count() < 5; }, 6000))
        << "no random song at the end of the song";
    EXPECT_TRUE(Spin([&] { return player_->user(0, 104) == 1; }, 2000));
}

// Requests saved under a larger bound were paid for: all of them wait and play, the bound
// refuses new ones, and the file keeps the rest.
TEST_F(QueueTest, ASavedQueueLongerThanTheBoundKeepsEveryRequest) {
    const std::string song = (folder_ / "short.mp3").string();
    const std::vector<std::string> songs(7, song);
    std::string saved;
    for (int i = 0; i < 5; ++i)
        saved += song + "\n";
    WriteFile((folder_ / "queue.m3u").string(), saved);
    StartVenue(songs, "Queue=1\nMaxQueue=2\n", true);
    Form1& f = *form_;
    EXPECT_EQ(Waiting(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.View().lblCounts.caption(), "Queue: 5");

    link_->player.current = 5, link_->player.state = win::player::state::kPlaying;
    f.CardClicked(6);
    EXPECT_EQ(f.Control().Status(), "Queue full");
    Press(key::Next); // the first request plays; four wait, and the file says so
    EXPECT_EQ(link_->player.current, 0);
    EXPECT_EQ(Waiting(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(QueueFile(), saved.substr(song.size() + 1));
}

// What the state files could not give back is said on the standard error, once, and the start
// goes on: files that hold no state, a FIFO that no one writes, a link to an endless device.
TEST_F(QueueTest, StateFilesThatCannotBeReadAreReportedAndNeverHang) {
    WriteFile((folder_ / "jukebox.ini").string(), "[Kestrivane]\nQueue=1\nCredits=1\n");
    const std::string credits = (folder_ / "credits.txt").string();
    const std::string queue = (folder_ / "queue.m3u").string();
    const std::string prefix = "Kestrivane Jukebox: ";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string said;
    };
    const Case cases[] = {
        {"no count, a song gone",
         [&] {
             WriteFile(credits, "ten\n");
             WriteFile(queue, "/music/song2.mp3\n/music/gone.mp3\n");
         },
         prefix + credits + " holds no count of credits; the credits start at 0\n" + prefix +
             "1 request of " + queue + " dropped: not in the playlist\n"},
        {"a FIFO and /dev/zero",
         [&] {
             fs::remove(credits), fs::remove(queue);
             ASSERT_EQ(::mkfifo(credits.c_str(), 0600), 0);
             fs::create_symlink("/dev/zero", queue);
         },
         prefix + credits + " is not a regular file; the credits start at 0\n" + prefix + queue +
             " is not a regular file; the queue starts empty\n"},
    };
    for (const Case& c : cases) {
        c.make();
        MakeForm(3);
        testing::internal::CaptureStderr();
        form_->Control().SetUpVenue();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.name;
        EXPECT_EQ(form_->Model().venue.Credits(), 0) << c.name;
    }
    EXPECT_TRUE(Waiting().empty());
}

// The trial's screen, 1024 x 768, with counts of two digits and a message on the status line:
// some label shows the counts whole, on one line that fits it, above the cards.
TEST_F(QueueTest, TwoDigitCountsShowWholeWhileAMessageShows) {
    WriteFile((folder_ / "jukebox.ini").string(), "[Kestrivane]\nQueue=1\nCredits=1\n");
    WriteFile((folder_ / "credits.txt").string(), "10\n");
    std::string saved;
    for (int i = 1; i <= 12; ++i)
        saved += "/music/song" + std::to_string(i) + ".mp3\n";
    WriteFile((folder_ / "queue.m3u").string(), saved);
    MakeForm(14);
    Form1& f = *form_;
    ASSERT_EQ(f.width(), 1024);
    f.Control().SetUpVenue();
    for (const char* message : {"", "Paused", "No sound output"}) {
        f.Control().ShowStatus(message);
        QApplication::processEvents();
        const QString counts = "Queue: 12  Credits: 10";
        const Label* shown = nullptr;
        for (const Label* l : f.findChildren<Label*>())
            if (l->isVisible() && l->caption().contains(counts))
                shown = l;
        ASSERT_NE(shown, nullptr) << "no label shows the counts beside \"" << message << '"';
        const QFontMetricsF m(shown->font());
        EXPECT_LE(m.horizontalAdvance(shown->caption()), shown->width()) << message;
        EXPECT_LE(m.height(), shown->height()) << message;
        EXPECT_LE(shown->rect().bottom(), f.ScreenLayout().bigBorder.top) << message;
        EXPECT_EQ(f.Control().Status(), message);
    }
}

// In a venue the music goes on when the last song ends and no request waits: a random song.
TEST_F(QueueTest, FillWithRandomFollowsTheLastSongWithARandomOne) {
    const std::string song = SongTitled("Short", 2);
    StartVenue({song, song}, "Queue=1\nFillWithRandom=1\n");
    Form1& f = *form_;
    ASSERT_EQ(f.Model().RandomList.count(), 0);
    player_->user(2, 121), player_->command(40044); // the last entry plays
    ASSERT_TRUE(Spin([&] { return player_->user(0, 104) == 1; }, 2000));
    f.View().Update.setEnabled(true);
    ASSERT_TRUE(Spin([&] { return f.Model().RandomList.count() > 0; }, 6000))
        << "no random song at the end of the last song";
    EXPECT_TRUE(Spin([&] { return player_->user(0, 104) == 1; }, 2000));
}

TEST_F(QueueTest, WithEverythingOffAChoiceCutsTheSongAsAlways) {
    StartVenue({(folder_ / "Ann-Ay.mp3").string(), (folder_ / "Ann-Bee.mp3").string()}, "", true);
    Form1& f = *form_;
    link_->player.state = win::player::state::kPlaying;
    f.CardClicked(1);
    EXPECT_EQ(link_->player.current, 1);
    EXPECT_EQ(f.View().lblstatus2.caption(), "");
    EXPECT_EQ(f.View().lblCounts.caption(), "");
    EXPECT_FALSE(f.View().lblTagNum[1].caption().contains('('));
    EXPECT_FALSE(fs::exists(folder_ / "queue.m3u"));
    EXPECT_FALSE(fs::exists(folder_ / "credits.txt"));
}

TEST_F(QueueTest, ACoinKeyHeldDownIsOneCoin) {
    StartVenue({(folder_ / "Ann-Ay.mp3").string()}, "Credits=1\nSongsPerCoin=3\n", true);
    Form1& f = *form_;
    f.Model().JCoin = "75";
    f.Model().ReadKeyMap();
    Press(Qt::Key_K);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&f, &repeat);
    }
    EXPECT_EQ(f.Model().venue.Credits(), 3);
    EXPECT_EQ(f.View().lblCounts.caption(), "Credits: 3");
    EXPECT_EQ(ReadFile((folder_ / "credits.txt").string()), "3\n");
    f.Model().JCoin = ""; // no coin key: K is no command
    f.Model().ReadKeyMap();
    Press(Qt::Key_K);
    EXPECT_EQ(f.Model().venue.Credits(), 3);
}

// The whole jukebox, configured as in a bar: a choice without credit queues nothing, the coin
// key buys credits, and the queue and the credits are there again after a restart.
class VenueJukebox : public BootedTest {};

TEST_F(VenueJukebox, CreditsGateRequestsAndQueueAndCreditsSurviveARestart) {
    player_ = std::make_unique<PlayerProcess>();
    const std::string music = (folder_ / "music").string();
    fs::create_directories(music);
    const char* titles[] = {"Ay", "Bee", "Cee", "Dee"};
    for (int i = 0; i < 4; ++i)
        fs::copy_file(SongTitled(titles[i]), music + "/s" + std::to_string(i) + ".mp3");
    WriteFile(player_->file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
    WriteFile((folder_ / "jukebox.ini").string(),
              "[Kestrivane]\nWinampPath=" + player_->folder() + "\nDirs=" + music +
                  "\nQueue=1\nMaxQueue=2\nCredits=1\nSongsPerCoin=2\n" + kSampleControls +
                  "coin=75\n");
    started_.push_back(player_->start());
    ASSERT_NE(player_->hwnd(), 0u);
    const auto typeNumber = [this](const char* digits) {
        Press(Qt::Key_J);
        Type(digits);
        Press(Qt::Key_J);
    };

    Run([&] {
        Form1& f = *form_;
        ASSERT_EQ(f.Model().PlayList1.count(), 4);
        player_->user(1, 121); // entry 0 plays
        player_->command(40044);
        ASSERT_TRUE(Plays(0));
        typeNumber("2");
        EXPECT_EQ(f.Control().Status(), "Insert coin");
        EXPECT_TRUE(f.Model().venue.Queue().Requests().empty());
        EXPECT_EQ(PlayerEntry(), 0);

        Press(Qt::Key_K); // a coin: two songs
        EXPECT_EQ(f.Model().venue.Credits(), 2);
        EXPECT_EQ(f.View().lblCounts.caption(), "Queue: 0  Credits: 2");
        typeNumber("2");
        typeNumber("2"); // refused, and free
        EXPECT_EQ(f.Control().Status(), "Already queued");
        typeNumber("4");
        typeNumber("3"); // full, and free
        EXPECT_EQ(f.Control().Status(), "Queue full");
        EXPECT_EQ(f.Model().venue.Credits(), 0);
        EXPECT_EQ(PlayerEntry(), 0);
        typeNumber("1"); // the song that plays
        EXPECT_EQ(f.Control().Status(), "Already queued");
        Press(Qt::Key_Escape);
    });
    ASSERT_EQ(ended_, std::vector<int>{0});
    EXPECT_EQ(ReadFile((folder_ / "queue.m3u").string()),
              music + "/s1.mp3\n" + music + "/s3.mp3\n");
    EXPECT_EQ(ReadFile((folder_ / "credits.txt").string()), "0\n");
    ASSERT_EQ(PlayerProcess::waitExit(player_->pid(), 5000), 0);

    // The next start: the requests wait again, with their places on the cards.
    form_.reset();
    ended_.clear();
    player_->start();
    started_.push_back(player_->pid());
    Run([&] {
        Form1& f = *form_;
        player_->user(1, 121); // entry 0 plays, and the poll brings the page to it
        player_->command(40044);
        ASSERT_TRUE(Plays(0));
        ASSERT_EQ(f.Model().venue.Queue().Requests().size(), 2u);
        EXPECT_EQ(f.Model().venue.Queue().Requests()[0].entry, 1);
        EXPECT_EQ(f.Model().venue.Queue().Requests()[1].entry, 3);
        EXPECT_EQ(f.Model().venue.Credits(), 0);
        EXPECT_TRUE(Spin([&] { return f.Model().PageStart() == 0; }, 3000));
        EXPECT_TRUE(EndsWith(f.View().lblTagNum[1].caption(), " (1)"));
        EXPECT_TRUE(EndsWith(f.View().lblTagNum[3].caption(), " (2)"));
        Press(Qt::Key_N); // the next-song key: the first request
        EXPECT_TRUE(Plays(1));
        EXPECT_EQ(f.View().SongNP.caption(), "Bee");
        EXPECT_EQ(f.Model().venue.Queue().Requests().size(), 1u);
        typeNumber("3");
        EXPECT_EQ(f.Control().Status(), "Insert coin");
        EXPECT_EQ(f.Model().venue.Queue().Requests().size(), 1u);
        Press(Qt::Key_Escape);
    });
    EXPECT_EQ(ended_, std::vector<int>{0});
    EXPECT_EQ(ReadFile((folder_ / "queue.m3u").string()), music + "/s3.mp3\n");
}

} // namespace
} // namespace kj::test
