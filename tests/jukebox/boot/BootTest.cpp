// Start-up, boot and shutdown of the whole window against a really started winamp.exe, on music
// folders of real encoded files, with the window offscreen.
#include "jukebox/Form1.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestMedia.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;

namespace {

constexpr win::LPARAM kState = 104, kSetCurrent = 121, kCurrent = 125;
constexpr win::WPARAM kPlay = 40045;

struct Shown {
    std::string text;
    MessageIcon icon;
    std::string title;
};

class Boot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-boot-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        // A player the jukebox starts itself plays into SDL's silent, real-time sink.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        app_ = kj::test::OffscreenApp(root_, "boot_test");
        app_->setQuitOnLastWindowClosed(false);
    }
    static void TearDownTestSuite() {
        app_.reset();
        fs::remove_all(root_);
    }

    void SetUp() override {
        program = tree.folder("program");
        music = tree.folder("music");
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player.log().c_str());
    }

    // jukebox.ini pointing at the test's player and music, with `more` lines after.
    void Settings(const std::string& dirs, const std::string& more = {}) const {
        WriteFile(program + "/jukebox.ini",
                  "[Kestrivane]\nWinampPath=" + player.folder() + "\nDirs=" + dirs + "\n" + more);
    }
    void Extlist(const std::string& extlist) const {
        WriteFile(player.file("winamp.ini"), "[Winamp]\nextlist=" + extlist + "\n");
    }
    // `count` songs s0.mp3 ... in the music folder, copies of the long song.
    std::vector<std::string> Songs(int count) const {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(music + "/s" + std::to_string(i) + ".mp3");
            fs::copy_file(kj::test::LongSong(), paths.back());
        }
        return paths;
    }

    std::unique_ptr<Form1> Make() {
        Form1Options options{program, {}, true};
        options.messageBox = [this](const std::string& text, MessageIcon icon,
                                    const std::string& title) {
            shown.push_back({text, icon, title});
        };
        options.endProgram = [this](int status) { ended.push_back(status); };
        return std::make_unique<Form1>(std::move(options));
    }
    // Runs the boot. `whileRunning` runs once the boot has switched the poll on: inside the
    // capture loop's pumps while the visualizer captures the player. It may close the window;
    // when it does not, the capture is stopped after it so that the boot's handler returns.
    static void RunBoot(Form1& form, const std::function<void()>& whileRunning = {}) {
        bool ran = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (ran || !(form.View().Update.isActive() || form.Ending()))
                return;
            ran = true;
            watch.stop();
            if (whileRunning)
                whileRunning();
            if (!form.Ending())
                form.Visualizer().StopCapture();
        });
        watch.start(20);
        ASSERT_TRUE(WaitUntil(
            [&] {
                QApplication::processEvents();
                return ran && !form.View().timstart.isActive();
            },
            20000));
    }
    std::string Ini() const { return ReadFile(program + "/jukebox.ini"); }
    bool Playing(win::LRESULT entry) const {
        return WaitUntil(
            [&] { return player.user(0, kCurrent) == entry && player.user(0, kState) == 1; }, 5000);
    }
    bool PlayerEnds(pid_t pid) const { return PlayerProcess::waitExit(pid, 5000) == 0; }

    static std::unique_ptr<QApplication> app_;
    static fs::path root_;
    TempTree tree;
    PlayerProcess player;
    std::string program, music;
    std::vector<Shown> shown;
    std::vector<int> ended;
};
std::unique_ptr<QApplication> Boot::app_;
fs::path Boot::root_;

const char* const kStateKeys[] = {"VolumeState=", "LastSong=", "VisNum=", "Shuffle="};

TEST_F(Boot, WithoutAPlayerFolderTheMessageShowsAndNothingIsWritten) {
    struct Case {
        const char* name;
        bool ini;
        std::string winampPath;
    };
    const std::string empty = tree.folder("empty-player");
    const std::vector<Case> cases = {
        {"no jukebox.ini", false, ""},
        {"no WinampPath", true, ""},
        {"no winamp.exe", true, "WinampPath=" + empty + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        fs::remove(program + "/jukebox.ini");
        const std::string ini = "[Kestrivane]\n" + c.winampPath + "Dirs=" + music + "\n";
        if (c.ini)
            WriteFile(program + "/jukebox.ini", ini);
        ended.clear();
        const auto form = Make();
        EXPECT_TRUE(form->Ending());
        EXPECT_EQ(ended, std::vector<int>{1});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Invalid Winamp Folder! Please check settings.");
        EXPECT_EQ(shown[0].icon, MessageIcon::Error);
        EXPECT_FALSE(form->View().timstart.isActive());
        form->close();
        QApplication::processEvents();
        EXPECT_EQ(c.ini ? ReadFile(program + "/jukebox.ini") : "", c.ini ? ini : "");
        EXPECT_EQ(fs::exists(program + "/jukebox.ini"), c.ini);
        EXPECT_FALSE(fs::exists(program + "/rndbuffer.m3u"));
        EXPECT_EQ(win::FindWindowA("Winamp v1.x"), 0u) << "no player was started";
    }
}

// The songs in the order the player gets them: configured folder, then pattern, then folder.
TEST_F(Boot, TheLibraryReachesThePlayerAndPlayList1InScanOrder) {
    const std::string a = tree.file("music/a.mp3", ReadFile(TestMedia().tone));
    const std::string b = tree.file("music/b.mp2", ReadFile(TestMedia().mp2));
    const std::string c = tree.file("music/x/c.mp3", ReadFile(TestMedia().tone));
    const std::string d = tree.file("more/d.MP3", ReadFile(TestMedia().tone));
    tree.file("music/.hidden/e.mp3", ReadFile(TestMedia().tone));
    tree.file("music/cover.jpg", "not a song");
    fs::create_directory_symlink(music + "/x", music + "/link");
    struct Case {
        std::string extlist, dirs;
        std::vector<std::string> songs;
    };
    const std::vector<Case> cases = {
        {"MP3:MP2", music, {a, c, b}},
        {"MP3:MP2", music + "/;" + tree.path("more") + "/", {a, c, b, d}},
        {"mp2:mp3", music + "//", {b, a, c}},
        {"MP3: MP2", music, {a, c}}, // "*. MP2" names no file
        {"", music, {}},
        {"MP3", tree.path("nowhere") + ";" + music, {a, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.extlist + " in " + k.dirs);
        Extlist(k.extlist);
        Settings(k.dirs);
        const pid_t pid = player.start();
        ASSERT_NE(player.hwnd(), 0u);
        const auto form = Make();
        RunBoot(*form, [&] {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(form->Model().PlayList1.items(), k.songs);
            EXPECT_EQ(form->Control().Extensions().empty(), k.extlist.empty());
            const std::string m3u = ReadFile(player.file("winamp.m3u"));
            std::size_t at = 0;
            for (const std::string& song : k.songs) {
                at = m3u.find("\n" + song + "\n", at);
                EXPECT_NE(at, std::string::npos) << song << " in\n" << m3u;
            }
            if (!k.songs.empty()) {
                EXPECT_EQ(form->Model().PlayList1.currentIndex(), player.user(0, kCurrent));
            }
            form->close();
        });
        EXPECT_EQ(ended, std::vector<int>{0});
        ended.clear();
        EXPECT_TRUE(PlayerEnds(pid));
    }
}

// An empty "Dirs" stops the boot with its message; the shutdown saves the state of that moment.
namespace {

// The text of a label each time it is painted.
class PaintedTexts : public QObject {
public:
    std::vector<std::string> texts;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            texts.push_back(static_cast<QLabel*>(watched)->text().toStdString());
        return false;
    }
};

} // namespace

// With "BootProgress" and "BatchHandOver" on, the boot draws its progress under "Please Be
// Patient...." while it runs and the player gets the songs in batches, to the same playlist;
// with them absent the boot shows nothing new.
TEST_F(Boot, TheProgressLineShowsWhileTheBootRunsOnlyWhenSwitchedOn) {
    const std::vector<std::string> songs = Songs(3);
    Extlist("MP3");
    const std::regex line(R"(\d+ songs? found|\d+ of 3 songs handed over)");
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "switched on" : "absent");
        Settings(music, on ? "BootProgress=1\nBatchHandOver=1\n" : "");
        const pid_t pid = player.start();
        ASSERT_NE(player.hwnd(), 0u);
        const auto form = Make();
        form->ShowFullScreen();
        PaintedTexts painted;
        form->View().lblBootProgress.installEventFilter(&painted);
        RunBoot(*form, [&] {
            EXPECT_EQ(form->Model().PlayList1.items(), songs);
            EXPECT_FALSE(form->View().lblBootProgress.isVisible());
            form->close();
        });
        std::erase(painted.texts, ""); // the empty label as the window first shows
        if (on) {
            ASSERT_FALSE(painted.texts.empty());
            EXPECT_EQ(painted.texts.front(), "3 songs found"); // the first folder read, at once
            for (const std::string& text : painted.texts)
                EXPECT_TRUE(std::regex_match(text, line)) << text;
        } else {
            EXPECT_TRUE(painted.texts.empty());
        }
        EXPECT_TRUE(PlayerEnds(pid));
        ended.clear();
    }
}

TEST_F(Boot, AnEmptyDirsShowsItsMessageAndShutsDown) {
    Songs(2);
    Extlist("MP3");
    Settings("", "SuperRandom=1\n[dont tamper with]\nvolumestate=100\nshuffle=1\nvisnum=4\n");
    WriteFile(program + "/rndbuffer.m3u", "\"5\"\r\n\"9\"\r\n");
    const pid_t pid = player.start();
    const auto form = Make();
    RunBoot(*form);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Please setup the jukebox.ini first!");
    EXPECT_EQ(shown[0].icon, MessageIcon::None);
    EXPECT_TRUE(form->Control().ShutDown());
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_FALSE(form->View().Update.isActive());
    const std::string ini = Ini();
    EXPECT_NE(ini.find("VolumeState=255\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("LastSong=\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("VisNum=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Shuffle=0\n"), std::string::npos) << ini;
    EXPECT_EQ(ReadFile(program + "/rndbuffer.m3u"), "\"5\"\r\n\"9\"\r\n");
    EXPECT_TRUE(PlayerEnds(pid));
}

// No "Dirs" key names no folder: no message, and the player's playlist is emptied.
TEST_F(Boot, AMissingDirsKeyBootsAnEmptyLibrary) {
    Songs(1);
    Extlist("MP3");
    WriteFile(program + "/jukebox.ini", "[Kestrivane]\nWinampPath=" + player.folder() + "\n");
    player.start();
    player.add(music + "/s0.mp3");
    const auto form = Make();
    RunBoot(*form);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form->Model().PlayList1.count(), 0);
    EXPECT_TRUE(form->View().Update.isActive());
    EXPECT_EQ(ReadFile(player.file("winamp.m3u")), "#EXTM3U\n");
}

// A library with no song shows blank cards (none of the captions the cards are made with) and
// says, on the screen and the standard error, where it looked and which setting names it.
TEST_F(Boot, AnEmptyLibraryShowsBlankCardsAndWhereTheSongsGo) {
    Extlist("MP3");
    const std::string ini = program + "/jukebox.ini";
    const std::string missing = music + "/gone";
    struct Case {
        const char* name;
        std::string dirsLine, headline, folders;
    };
    const Case cases[] = {
        {"an empty folder", "Dirs=" + music + "\n", "No songs in the music folder", music},
        {"a missing folder", "Dirs=" + missing + "/\n", "The music folder is missing",
         missing + " (missing)"},
        {"no Dirs key", "", "No music folder is set", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(ini, "[Kestrivane]\nWinampPath=" + player.folder() + "\n" + c.dirsLine);
        const pid_t pid = player.start();
        const auto form = Make();
        testing::internal::CaptureStderr();
        RunBoot(*form, [&] { form->close(); });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(shown.empty());
        const Screen& view = form->View();
        for (int i = 0; i < kCardCount; ++i)
            for (const Label* l : {&view.lblSong[i], &view.lblArtist[i], &view.lblTagNum[i]})
                EXPECT_EQ(l->caption().toStdString(), "") << "card " << i;
        EXPECT_EQ(view.SongNP.caption().toStdString(), c.headline);
        EXPECT_EQ(view.ArtistNP.caption().toStdString(), c.folders);
        const std::string remedy = view.lblBootProgress.caption().toStdString();
        EXPECT_NE(remedy.find("Dirs in [Kestrivane] of " + ini), std::string::npos) << remedy;
        EXPECT_NE(err.find(c.headline), std::string::npos) << err;
        EXPECT_NE(err.find(remedy), std::string::npos) << err;
        EXPECT_TRUE(PlayerEnds(pid));
        ended.clear();
    }
}

// The player ends between the start-up and the boot: every message goes nowhere at once, the
// playlist is what the last "winamp.m3u" held (nothing without one), and the status poll's first
// tick closes the window, saving no song.
TEST_F(Boot, APlayerKilledBeforeTheBootLeavesTheLastPlaylist) {
    const auto songs = Songs(3);
    Extlist("MP3");
    Settings(music);
    for (const bool oldPlaylist : {false, true}) {
        SCOPED_TRACE(oldPlaylist ? "an old winamp.m3u" : "no winamp.m3u");
        fs::remove(player.file("winamp.m3u"));
        if (oldPlaylist)
            WriteFile(player.file("winamp.m3u"), "#EXTM3U\n#EXTINF:30,x\n" + songs[2] + "\n");
        const pid_t pid = player.start();
        const auto form = Make();
        ASSERT_NE(form->Control().Player().Window(), 0);
        ::kill(pid, SIGKILL);
        PlayerProcess::waitExit(pid, 2000);
        const auto start = std::chrono::steady_clock::now();
        RunBoot(*form);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(form->Model().PlayList1.items(),
                  oldPlaylist ? std::vector<std::string>{songs[2]} : std::vector<std::string>{});
        // The status poll's first tick finds no player and closes the window: the shutdown runs.
        EXPECT_TRUE(WaitUntil(
            [&] {
                QApplication::processEvents();
                return form->Control().ShutDown();
            },
            3000));
        EXPECT_NE(Ini().find("LastSong=\n"), std::string::npos) << Ini();
        ended.clear();
    }
}

// What the next start plays after a shutdown, against the same player folder and playlist.
TEST_F(Boot, TheSongPlayingAtShutdownPlaysAgainAtTheNextStart) {
    const auto songs = Songs(10);
    Extlist("MP3");
    struct Case {
        const char* name;
        bool superRandom;
        win::LRESULT playingAtShutdown;
        std::string savedLastSong;
    };
    for (const Case& k :
         {Case{"entry 7, kept pool", true, 7, songs[6]},
          Case{"entry 7, random song at boot", false, 7, songs[6]}, Case{"entry 0", true, 0, ""}}) {
        SCOPED_TRACE(k.name);
        Settings(music, k.superRandom ? "SuperRandom=1\n" : "");
        fs::remove(program + "/rndbuffer.m3u");
        pid_t pid = player.start();
        {
            const auto form = Make();
            RunBoot(*form, [&] {
                player.user(k.playingAtShutdown, kSetCurrent);
                player.command(kPlay);
                EXPECT_TRUE(Playing(k.playingAtShutdown));
                form->close();
            });
            EXPECT_TRUE(form->Control().ShutDown());
        }
        EXPECT_NE(Ini().find("LastSong=" + k.savedLastSong + "\n"), std::string::npos) << Ini();
        ASSERT_TRUE(PlayerEnds(pid)); // the shutdown closed it
        pid = player.start();
        if (k.superRandom) // a kept pool that is not empty plays no random song at boot
            WriteFile(program + "/rndbuffer.m3u", "\"3\"\r\n\"4\"\r\n");
        {
            const auto form = Make();
            RunBoot(*form);
            if (!k.savedLastSong.empty()) {
                EXPECT_TRUE(Playing(k.playingAtShutdown));
                EXPECT_EQ(form->Model().lastSong, std::to_string(k.playingAtShutdown));
            } else {
                // Nothing saved: the player's current entry plays and the page starts there.
                const win::LRESULT current = player.user(0, kCurrent);
                EXPECT_TRUE(Playing(current));
                EXPECT_EQ(form->Model().PlayList1.currentIndex(), current);
            }
            if (k.superRandom) {
                EXPECT_EQ(form->Model().RandomList.items(), (std::vector<std::string>{"3", "4"}));
            }
            form->close();
        }
        EXPECT_TRUE(PlayerEnds(pid));
    }
}

// A saved song that is there twice resumes after its first place; one that is gone resumes
// nothing, and the player's current entry plays. The rest of the saved state comes back too.
TEST_F(Boot, TheSavedSongIsLookedUpByItsFirstPlace) {
    const auto songs = Songs(4);
    Extlist("MP3");
    struct Case {
        std::string lastSong;
        win::LRESULT resumed;
    };
    for (const Case& k : {Case{songs[2], 3}, Case{music + "/gone.mp3", -1}}) {
        SCOPED_TRACE(k.lastSong);
        Settings(music + ";" + music, "SuperRandom=1\n[dont tamper with]\nlastsong=" + k.lastSong +
                                          "\nvolumestate=127.5\nshuffle=-1\nvisnum=3.7\n");
        WriteFile(program + "/rndbuffer.m3u", "\"1\"\r\n");
        const pid_t pid = player.start();
        {
            const auto form = Make();
            // The boot's status line goes 500 ms after the boot; held, it can be read after the
            // waits below however slow the machine.
            RunBoot(*form, [&] { form->View().timKillStatus.setEnabled(false); });
            ASSERT_EQ(form->Model().PlayList1.count(), 8);
            if (k.resumed >= 0) {
                EXPECT_TRUE(Playing(k.resumed));
                // The status poll brings the page to the resumed song.
                EXPECT_TRUE(WaitUntil(
                    [&] {
                        QApplication::processEvents();
                        return form->Model().PlayList1.currentIndex() == k.resumed;
                    },
                    3000));
            } else {
                EXPECT_TRUE(form->Model().lastSong.empty());
                EXPECT_EQ(form->Model().PlayList1.currentIndex(), player.user(0, kCurrent));
            }
            EXPECT_EQ(form->Model().Shuffle, kTrue);
            EXPECT_EQ(form->View().lblstatus2.caption(), "Shuffle On");
            EXPECT_EQ(form->Visualizer().State().Visnum, 3);
            EXPECT_NEAR(form->View().shpvolume.height(), 127.5 * form->ScreenLayout().volumeChunk,
                        1e-6);
            form->close();
        }
        EXPECT_TRUE(PlayerEnds(pid));
        const std::string ini = Ini();
        EXPECT_NE(ini.find("VolumeState=127.5\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("VisNum=3\n"), std::string::npos) << ini;
        EXPECT_NE(ini.find("Shuffle=1\n"), std::string::npos) << ini;
        EXPECT_EQ(ReadFile(program + "/rndbuffer.m3u"), "\"1\"\r\n");
    }
}

// A service manager's SIGTERM (and Ctrl+C's SIGINT) closes the window with the full shutdown.
TEST_F(Boot, StopSignalsSaveTheStateAndCloseThePlayer) {
    const auto songs = Songs(3);
    Extlist("MP3");
    Settings(music);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove(program + "/rndbuffer.m3u");
        const pid_t pid = player.start();
        const auto form = Make();
        // The signal comes while the capture loop carries the program.
        RunBoot(*form, [&] {
            player.user(2, kSetCurrent);
            player.command(kPlay);
            ASSERT_TRUE(Playing(2));
            ::raise(signal);
            EXPECT_TRUE(WaitUntil(
                [&] {
                    QApplication::processEvents();
                    return form->Control().ShutDown();
                },
                5000));
        });
        EXPECT_TRUE(form->Control().ShutDown());
        EXPECT_NE(Ini().find("LastSong=" + songs[1] + "\n"), std::string::npos) << Ini();
        for (const char* key : kStateKeys)
            EXPECT_NE(Ini().find(key), std::string::npos) << key;
        EXPECT_TRUE(fs::exists(program + "/rndbuffer.m3u"));
        EXPECT_TRUE(PlayerEnds(pid));
        EXPECT_NE(ReadFile(player.file("winamp.m3u")).find(songs[2]), std::string::npos);
    }
}

// With no player running, the start-up starts winamp.exe itself, detached, and waits for its
// window instead of looking once at once.
TEST_F(Boot, APlayerNotRunningIsStartedDetachedAndWaitedFor) {
    const auto songs = Songs(2);
    Extlist("MP3");
    Settings(music);
    ASSERT_EQ(win::FindWindowA("Winamp v1.x"), 0u);
    const auto form = Make();
    ASSERT_NE(form->Control().Player().Window(), 0);
    const auto players = ProcessesOf(player.folder() + "/winamp.exe");
    ASSERT_EQ(players.size(), 1u);
    const pid_t pid = players[0];
    EXPECT_EQ(::getsid(pid), pid) << "a session of its own";
    for (const char* stream : {"0", "1", "2"}) {
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + stream, ec),
                  "/dev/null");
    }
    std::size_t fds = 0;
    for ([[maybe_unused]] const auto& fd :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++fds;
    // Its own: the three streams, its signal, wake and event descriptors, its window's lock,
    // socket, epoll and rest timer, SDL's /dev/null.
    EXPECT_LT(fds, 13u) << "no descriptor of the jukebox's";
    RunBoot(*form);
    EXPECT_EQ(form->Model().PlayList1.count(), 2);
    form->close();
    EXPECT_TRUE(
        WaitUntil([&] { return ProcessesOf(player.folder() + "/winamp.exe").empty(); }, 5000));
}

} // namespace
