// The whole jukebox from the keyboard: started for real (player found, library scanned, boot,
// capture loop), worked with the sample keys, quit with the quit key, and started again.
#include "tests/jukebox/keys/KeysFixture.h"
#include "tests/support/TestMedia.h"

#include <csignal>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace kj::test {
namespace {

class QuitAndResume : public BootedTest {};

TEST_F(QuitAndResume, QuitKeySavesTheStateAndTheNextStartResumesIt) {
    player_ = std::make_unique<PlayerProcess>();
    const std::string music = (folder_ / "music").string();
    fs::create_directories(music);
    for (int i = 0; i < 4; ++i)
        fs::copy_file(LongSong(), music + "/s" + std::to_string(i) + ".mp3");
    WriteFile(player_->file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
    WriteFile((folder_ / "jukebox.ini").string(), "[Kestrivane]\nWinampPath=" + player_->folder() +
                                                      "\nDirs=" + music + "\nSuperRandom=1\n" +
                                                      kSampleControls);
    started_.push_back(player_->start());
    ASSERT_NE(player_->hwnd(), 0u);

    std::int64_t playing = -1;
    std::string pool; // as the pool file holds it
    int poolLeft = 0;
    Run([&] {
        Form1& f = *form_;
        ASSERT_EQ(f.Model().PlayList1.count(), 4);
        player_->user(1, 121); // entry 0 plays, as if chosen
        player_->command(40044);
        Press(Qt::Key_N); // next song: entry 1
        ASSERT_TRUE(Plays(1));
        Press(Qt::Key_Minus, Qt::KeypadModifier);
        Press(Qt::Key_Minus, Qt::KeypadModifier);
        f.Visualizer().State().Visnum = 0;
        Press(Qt::Key_V);
        Press(Qt::Key_V);
        // The boot played a random song from a fresh pool 0..4 (a drawn 0, which names no song,
        // left it too), so the pool is not empty and the shuffle key leaves it.
        poolLeft = f.Model().RandomList.count();
        ASSERT_TRUE(poolLeft == 3 || poolLeft == 4) << poolLeft;
        Press(Qt::Key_S);
        ASSERT_TRUE(f.Model().Shuffle);
        ASSERT_EQ(f.Model().RandomList.count(), poolLeft);
        for (int i = 0; i < f.Model().RandomList.count(); ++i)
            pool += "\"" + f.Model().RandomList.item(i) + "\"\r\n";
        playing = PlayerEntry();
        Press(Qt::Key_Escape); // quit: the shutdown runs and the program ends
    });
    ASSERT_EQ(ended_, std::vector<int>{0});
    const std::string ini = Ini();
    EXPECT_NE(ini.find("VolumeState=249.9\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("VisNum=2\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Shuffle=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastSong=" + music + "/s0.mp3\n"), std::string::npos) << ini;
    EXPECT_EQ(ReadFile((folder_ / "rndbuffer.m3u").string()), pool);
    EXPECT_EQ(PlayerProcess::waitExit(player_->pid(), 5000), 0); // the player was closed

    // The next start, with the player started again: everything comes back.
    form_.reset();
    ended_.clear();
    player_->start(); // a new window of the same player folder
    started_.push_back(player_->pid());
    Run([&] {
        Form1& f = *form_;
        EXPECT_TRUE(Plays(playing));
        EXPECT_EQ(f.Model().Volumelevel.text(), "249.9");
        EXPECT_EQ(f.Visualizer().State().Visnum, 2);
        EXPECT_TRUE(f.Model().Shuffle);
        EXPECT_EQ(f.View().lblstatus2.caption(), "Shuffle On");
        EXPECT_EQ(f.Model().RandomList.count(), poolLeft); // kept: no random song at this boot
        // The poll brings the page to the resumed song, and the keys work on.
        EXPECT_TRUE(Spin([&] { return f.Model().PageStart() == playing; }, 3000));
        Press(Qt::Key_Escape);
    });
    EXPECT_EQ(ended_, std::vector<int>{0});
}

// A saved song resumes, then the jukebox itself starts another by a typed number: the shutdown
// saves that one, asked of the player when it answers (entry 0 is an answer too: an empty
// "LastSong") and, with the player gone, as the jukebox last started it.
class StartedByTheJukebox : public QuitAndResume {
protected:
    // Four songs, s1 saved: entry 2 resumes, and the poll has followed it when `afterResume`
    // runs.
    void Resume(const std::function<void()>& afterResume) {
        player_ = std::make_unique<PlayerProcess>();
        music_ = (folder_ / "music").string();
        fs::create_directories(music_);
        for (int i = 0; i < 4; ++i)
            fs::copy_file(LongSong(), music_ + "/s" + std::to_string(i) + ".mp3");
        WriteFile(player_->file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
        WriteFile((folder_ / "jukebox.ini").string(),
                  "[Kestrivane]\nWinampPath=" + player_->folder() + "\nDirs=" + music_ +
                      "\nSuperRandom=1\n" + kSampleControls +
                      "[dont tamper with]\nLastSong=" + music_ + "/s1.mp3\n");
        started_.push_back(player_->start());
        Run([&] {
            ASSERT_TRUE(Plays(2));
            ASSERT_TRUE(Spin([&] { return form_->Model().PageStart() == 2; }, 3000));
            afterResume();
        });
        ASSERT_EQ(ended_, std::vector<int>{0});
    }

    // Plays song `number` (entry number - 1) typed between two presses of the call key (J in
    // the sample controls).
    void Jump(const std::string& number) {
        Press(Qt::Key_J);
        Type(number);
        Press(Qt::Key_J);
        ASSERT_TRUE(Plays(std::stoll(number) - 1));
    }

    std::string music_;
};

TEST_F(StartedByTheJukebox, EntryZeroThenQuitSavesNoSong) {
    Resume([&] {
        Jump("1");
        Press(Qt::Key_Escape);
    });
    EXPECT_NE(Ini().find("LastSong=\n"), std::string::npos) << Ini();
}

TEST_F(StartedByTheJukebox, PlayerKilledThenSavesTheSongTheJukeboxStarted) {
    Resume([&] {
        Jump("4");
        ::kill(player_->pid(), SIGKILL);
        PlayerProcess::waitExit(player_->pid(), 3000);
        EXPECT_TRUE(Spin([&] { return !ended_.empty(); }, 5000));
    });
    EXPECT_NE(Ini().find("LastSong=" + music_ + "/s2.mp3\n"), std::string::npos) << Ini();
}

TEST_F(QuitAndResume, PlayerKilledWhilePlayingEndsThroughTheShutdown) {
    player_ = std::make_unique<PlayerProcess>();
    const std::string music = (folder_ / "music").string();
    fs::create_directories(music);
    fs::copy_file(LongSong(), music + "/s0.mp3");
    WriteFile(player_->file("winamp.ini"), "[Winamp]\nextlist=MP3\n");
    WriteFile((folder_ / "jukebox.ini").string(), "[Kestrivane]\nWinampPath=" + player_->folder() +
                                                      "\nDirs=" + music + "\nSuperRandom=1\n" +
                                                      kSampleControls);
    started_.push_back(player_->start());
    Run([&] {
        Press(Qt::Key_Minus, Qt::KeypadModifier);
        Press(Qt::Key_V);
        ::kill(player_->pid(), SIGKILL);
        PlayerProcess::waitExit(player_->pid(), 3000);
        // The poll's next tick finds the window gone and closes ours.
        EXPECT_TRUE(Spin([&] { return !ended_.empty(); }, 3000));
    });
    EXPECT_EQ(ended_, std::vector<int>{0});
    const std::string ini = Ini();
    EXPECT_NE(ini.find("VolumeState=252.45\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("VisNum=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastSong=\n"), std::string::npos) << ini; // no player to ask
    EXPECT_TRUE(fs::exists(folder_ / "rndbuffer.m3u"));
}

} // namespace
} // namespace kj::test
