// The message table against a really started winamp.exe playing real files in real time.
#include "tests/support/PlayerProcess.h"

#include "platform/capture/OutputMonitor.h"
#include "platform/messages/RuntimeFolder.h"
#include "platform/messages/Socket.h"
#include "platform/messages/WireFormat.h"
#include "tests/support/TestMedia.h"

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

using namespace kj;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

// lParam numbers for the WM_USER queries sent through user(w, l). In these tests kState answers 0
// when stopped, 1 while playing and 3 while paused, and kPosition answers milliseconds with w 0
// and the length in seconds with w 1.
constexpr win::LPARAM kClear = 101, kState = 104, kPosition = 105, kWrite = 120, kSetCurrent = 121,
                      kVolume = 122, kCurrent = 125, kInfo = 126;
// WM_COMMAND ids sent through command(). kPlayCurrent plays whatever entry is current, which kLast
// only selects.
constexpr win::WPARAM kPrev = 40044, kPlay = 40045, kPause = 40046, kNext = 40048, kRepeat = 40022,
                      kVolUp = 40058, kVolDown = 40059, kLast = 40158, kPlayCurrent = 100;

// Every test gets a freshly started player whose window must exist before the test body runs. On
// failure, TearDown prints the player's log so the cause is visible.
class Player : public ::testing::Test {
protected:
    void SetUp() override {
        media = &TestMedia();
        player.start();
        ASSERT_NE(player.hwnd(), 0u) << player.log();
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player.log().c_str());
    }
    // Clears the playlist first so each load starts from entry 0. The answers of add() are not
    // checked, which lets tests load entries the player will refuse to play.
    void load(std::initializer_list<std::string> paths) {
        player.user(0, kClear);
        for (const auto& p : paths)
            player.add(p);
    }
    bool titleBecomes(const std::string& title, int ms) {
        return WaitUntil([&] { return player.title() == title; }, ms);
    }
    // kWrite makes the player write its playlist to winamp.m3u now, so the file read right after
    // reflects the current list.
    std::string playlistFile() {
        player.user(0, kWrite);
        return ReadFile(player.file("winamp.m3u"));
    }

    const Media* media = nullptr;
    PlayerProcess player;
};

// Buffers of the output monitor: the left channel of each frame, centred on 0.
std::vector<int> Listen(capture::OutputMonitor& monitor, int buffers) {
    std::vector<int> left;
    std::array<std::uint8_t, 512> b{};
    // Each Filled read holds 512 bytes, which is 256 frames of two unsigned 8-bit channels. The
    // even bytes are the left channel, and subtracting 128 centres them. Any other result ends the
    // listening early, so the vector may be shorter than buffers × 256.
    for (int i = 0; i < buffers; ++i) {
        if (monitor.read(b, 1000) != capture::OutputMonitor::Read::Filled)
            break;
        for (std::size_t k = 0; k < b.size(); k += 2)
            left.push_back(int(b[k]) - 128);
    }
    return left;
}

// Largest absolute sample; 0 for an empty vector.
int Peak(const std::vector<int>& samples) {
    int peak = 0;
    for (int s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

} // namespace

// Before any song has played, the window title is plain "Winamp". The added entry is written with
// length -1 because it was never played, so its length and tags are unknown.
TEST_F(Player, StartsDetachedAndClosesOnWmCloseWritingItsPlaylist) {
    EXPECT_TRUE(win::IsWindow(player.hwnd()));
    EXPECT_EQ(player.title(), "Winamp");
    player.add(media->tone);
    EXPECT_TRUE(win::PostMessageA(player.hwnd(), win::WM_CLOSE, 0, 0));
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 3000), 0);
    EXPECT_FALSE(win::IsWindow(player.hwnd()));
    EXPECT_EQ(ReadFile(player.file("winamp.m3u")),
              "#EXTM3U\n#EXTINF:-1,tone\n" + media->tone + "\n");
}

// SIGTERM, like WM_CLOSE, ends the player with status 0 after writing the playlist file.
TEST_F(Player, SigtermWritesThePlaylistAndEnds) {
    player.add(media->ogg);
    ::kill(player.pid(), SIGTERM);
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 3000), 0);
    EXPECT_NE(ReadFile(player.file("winamp.m3u")).find(media->ogg), std::string::npos);
}

TEST_F(Player, PlaylistRowsAndThePlaylistFile) {
    load({media->tone, media->wav, media->ogg});
    EXPECT_EQ(player.user(0, kCurrent), 0);
    player.user(2, kSetCurrent);
    EXPECT_EQ(player.user(0, kCurrent), 2);
    // Index 3 is one past the three entries and -1 becomes the largest WPARAM, so both are out of
    // range and the current entry stays 2.
    player.user(3, kSetCurrent); // outside the list: ignored
    player.user(static_cast<win::WPARAM>(-1), kSetCurrent);
    EXPECT_EQ(player.user(0, kCurrent), 2);
    EXPECT_EQ(player.user(0, kState), 0) << "121 does not start playing";

    player.user(0, kSetCurrent);
    // Playing entry 0 fills in its length (2 s) and "Ann - Tone" for the written file, while the
    // two unplayed entries keep -1 and their plain titles.
    player.command(kPlay); // learns the first song's tags and length
    EXPECT_EQ(player.user(0, kWrite), 0) << "120 answers the current entry";
    EXPECT_EQ(ReadFile(player.file("winamp.m3u")), "#EXTM3U\n"
                                                   "#EXTINF:2,Ann - Tone\n" +
                                                       media->tone +
                                                       "\n"
                                                       "#EXTINF:-1,plain\n" +
                                                       media->wav +
                                                       "\n"
                                                       "#EXTINF:-1,two\n" +
                                                       media->ogg + "\n");
    // No temporary file is left behind.
    int files = 0;
    // Counting what the folder holds catches any temporary file that writing the playlist might
    // leave behind.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(player.folder()))
        ++files;
    EXPECT_EQ(files, 3); // winamp.exe, winamp.ini, winamp.m3u

    // After clearing, the current entry goes back to 0 and the written playlist holds only the
    // header.
    player.user(0, kClear);
    EXPECT_EQ(player.user(0, kCurrent), 0);
    EXPECT_EQ(playlistFile(), "#EXTM3U\n");
}

// Titles are numbered from 1 while kCurrent counts from 0.
TEST_F(Player, PlayCommandsMoveThroughTheList) {
    load({media->tone, media->ogg, media->flac});
    player.command(kPlay);
    EXPECT_EQ(player.title(), "1. Ann - Tone");
    EXPECT_EQ(player.user(0, kState), 1);
    player.command(kNext);
    EXPECT_EQ(player.title(), "2. Bob - Two");
    player.command(kNext);
    EXPECT_EQ(player.title(), "3. Cid - Three");
    player.command(kNext); // after the last, the first
    EXPECT_EQ(player.title(), "1. Ann - Tone");
    EXPECT_EQ(player.user(0, kCurrent), 0);
    player.command(kPrev); // at the first, the first
    EXPECT_EQ(player.title(), "1. Ann - Tone");

    player.user(2, kSetCurrent); // the jukebox's way to play entry 1
    player.command(kPrev);
    EXPECT_EQ(player.title(), "2. Bob - Two");
    EXPECT_EQ(player.user(0, kCurrent), 1);

    player.command(kLast); // the last becomes current, nothing else yet
    EXPECT_EQ(player.user(0, kCurrent), 2);
    EXPECT_EQ(player.title(), "2. Bob - Two");
    player.command(kPlayCurrent);
    EXPECT_EQ(player.title(), "3. Cid - Three");
    EXPECT_EQ(player.user(0, kState), 1);
}

// The position in milliseconds must grow by the wall-clock time within 120 ms. After a pause it
// must not move at all, and once resumed it must pass the paused value by 100 ms within a second.
TEST_F(Player, PauseAndPositionInRealTime) {
    load({media->tone});
    player.command(kPlay);
    const auto t0 = std::chrono::steady_clock::now();
    const auto p0 = player.user(0, kPosition);
    std::this_thread::sleep_for(600ms);
    const auto p1 = player.user(0, kPosition);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_NEAR(double(p1 - p0), double(elapsed), 120.0) << p0 << " -> " << p1;

    player.command(kPause);
    EXPECT_EQ(player.user(0, kState), 3);
    std::this_thread::sleep_for(100ms); // what the device already holds plays out
    const auto paused = player.user(0, kPosition);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(player.user(0, kPosition), paused);
    EXPECT_EQ(player.user(0, kState), 3);
    player.command(kPause);
    EXPECT_EQ(player.user(0, kState), 1);
    EXPECT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > paused + 100; }, 1000));
}

// For kInfo, w 0 answers the sample rate in kHz, w 1 the bit rate in kbit/s and w 2 the channel
// count, and w 3 is expected to answer 0. kPosition with w 1 answers the length in whole seconds.
TEST_F(Player, StreamFormatAndLength) {
    struct Case {
        std::string path;
        int khz, kbits, channels, seconds;
    };
    const Case cases[] = {
        {media->tone, 44, 128, 2, 2}, {media->wav, 22, 352, 1, 1},
        {media->flac, 44, 0, 2, 1}, // bit rate of FLAC checked apart
        {media->mp2, 44, 192, 2, 1},  {media->ogg, 44, 0, 2, 1},
    };
    EXPECT_EQ(player.user(0, kInfo), 0) << "nothing loaded";
    EXPECT_EQ(player.user(1, kInfo), 0);
    EXPECT_EQ(player.user(2, kInfo), 0);
    EXPECT_EQ(player.user(1, kPosition), 0);
    for (const Case& c : cases) {
        load({c.path});
        player.command(kPlay);
        EXPECT_EQ(player.user(0, kInfo), c.khz) << c.path;
        // A zero kbits in the table only asks for some positive bit rate, as for the FLAC and Ogg
        // files.
        if (c.kbits)
            EXPECT_EQ(player.user(1, kInfo), c.kbits) << c.path;
        else
            EXPECT_GT(player.user(1, kInfo), 0) << c.path;
        EXPECT_EQ(player.user(2, kInfo), c.channels) << c.path;
        EXPECT_EQ(player.user(1, kPosition), c.seconds) << c.path;
        EXPECT_EQ(player.user(3, kInfo), 0);
    }
}

// Without repeat the list stops after its last entry: the title stays on that entry while the
// position and channel count drop to 0.
TEST_F(Player, SongsFollowEachOtherAndStopAtTheEndOfTheList) {
    load({media->ogg, media->flac});
    player.command(kPlay);
    EXPECT_EQ(player.title(), "1. Bob - Two");
    // The 2500 ms waits leave room for each test song of about one second to finish.
    EXPECT_TRUE(titleBecomes("2. Cid - Three", 2500));
    EXPECT_EQ(player.user(0, kCurrent), 1);
    EXPECT_TRUE(WaitUntil([&] { return player.user(0, kState) == 0; }, 2500));
    EXPECT_EQ(player.title(), "2. Cid - Three");
    EXPECT_EQ(player.user(0, kPosition), 0);
    EXPECT_EQ(player.user(2, kInfo), 0);
}

// kRepeat toggles. The first press makes the list loop from entry 2 back to entry 1, and the
// second lets it end after entry 2.
TEST_F(Player, RepeatStartsTheListOver) {
    load({media->ogg, media->flac});
    player.command(kRepeat);
    player.user(1, kSetCurrent);
    player.command(kPlay);
    EXPECT_EQ(player.title(), "2. Cid - Three");
    EXPECT_TRUE(titleBecomes("1. Bob - Two", 2500));
    EXPECT_EQ(player.user(0, kState), 1);
    player.command(kRepeat); // off again: the list ends after entry 2
    EXPECT_TRUE(titleBecomes("2. Cid - Three", 2500));
    EXPECT_TRUE(WaitUntil([&] { return player.user(0, kState) == 0; }, 2500));
}

// A missing file and a corrupt file are passed over to the first playable entry. A list of only
// unplayable entries, even with repeat on, ends stopped with the window still alive.
TEST_F(Player, UnplayableEntriesAreSkipped) {
    load({media->missing, media->corrupt, media->ogg});
    player.command(kPlay);
    EXPECT_EQ(player.title(), "3. Bob - Two");
    EXPECT_EQ(player.user(0, kCurrent), 2);
    EXPECT_EQ(player.user(0, kState), 1);

    load({media->corrupt, media->missing});
    player.command(kRepeat);
    player.command(kPlay);
    EXPECT_EQ(player.user(0, kState), 0);
    EXPECT_TRUE(win::IsWindow(player.hwnd()));
}

// Each malformed request must answer 0 and leave the current entry, the state and the written
// playlist as they were.
TEST_F(Player, UnknownNumbersAnswerZeroAndChangeNothing) {
    load({media->tone, media->ogg});
    player.user(1, kSetCurrent);
    const std::string before = playlistFile();
    EXPECT_EQ(player.user(0, 999), 0);
    EXPECT_EQ(player.user(7, kInfo), 0);
    EXPECT_EQ(player.user(5, kPosition), 0);
    EXPECT_EQ(player.command(12345), 0);
    EXPECT_EQ(win::SendMessageA(player.hwnd(), 0x999, 1, 2), 0);
    // add() sends 100 as its data by default; with any other value the path is not taken as a file
    // for the playlist.
    EXPECT_EQ(player.add(media->flac, 7), 0); // not a file for the playlist
    // A path holding a line break is refused, since one m3u line could not hold it.
    EXPECT_EQ(player.add("/x/line\nbreak.mp3"), 0);
    EXPECT_EQ(player.add(""), 0);
    EXPECT_EQ(player.user(0, kCurrent), 1);
    EXPECT_EQ(player.user(0, kState), 0);
    EXPECT_EQ(playlistFile(), before);
}

// The monitor delivers 11025 frames a second, so 40 buffers of 256 frames take 10240 / 11025 ≈
// 0.93 s. The pitch comes from sign changes, two per cycle, so crossings / 2 over that time should
// be near 440 Hz.
TEST_F(Player, MonitorDeliversTheToneAtTheRealTimePace) {
    capture::OutputMonitor monitor;
    ASSERT_TRUE(monitor.open());
    const auto quiet = Listen(monitor, 10);
    ASSERT_EQ(quiet.size(), 2560u);
    EXPECT_EQ(Peak(quiet), 0) << "silence while stopped";

    load({media->tone});
    player.command(kPlay);
    Listen(monitor, 8); // what was queued before the song began
    const auto start = std::chrono::steady_clock::now();
    const auto tone = Listen(monitor, 40);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(tone.size(), 40u * 256);
    EXPECT_NEAR(seconds, 40 * 256 / 11025.0, 0.2);
    EXPECT_GE(Peak(tone), 8);
    int crossings = 0;
    for (std::size_t i = 1; i < tone.size(); ++i)
        crossings += (tone[i - 1] < 0) != (tone[i] < 0);
    const double hz = crossings / 2.0 / (tone.size() / 11025.0);
    EXPECT_NEAR(hz, 440.0, 40.0);

    // After pausing, 12 buffers are drained for what was already queued, and then the next 5 must
    // be silent.
    player.command(kPause);
    Listen(monitor, 12);
    EXPECT_EQ(Peak(Listen(monitor, 5)), 0) << "silence while paused";
}

// level() drains 16 buffers still carrying the old volume before taking the peak of 6 more, so
// each check hears only the volume just set.
TEST_F(Player, VolumeScalesTheOutput) {
    capture::OutputMonitor monitor;
    ASSERT_TRUE(monitor.open());
    load({media->tone});
    player.command(kRepeat); // one song, looping for as long as this takes
    player.command(kPlay);
    auto level = [&] {
        Listen(monitor, 16); // let what is queued at the old volume play out
        return Peak(Listen(monitor, 6));
    };
    const int full = level();
    EXPECT_GE(full, 8);
    // kVolume takes the volume in w, from 0 (silent) to 255 (the level heard at start).
    player.user(0, kVolume);
    EXPECT_LE(level(), 1);
    player.user(1000, kVolume); // clamped to 255
    EXPECT_NEAR(level(), full, 1);
    player.user(static_cast<win::WPARAM>(-5), kVolume); // clamped to 0
    EXPECT_LE(level(), 1);
    for (int i = 0; i < 50; ++i) // 50 steps of 2.55: half way
        player.command(kVolUp);
    EXPECT_NEAR(level(), full / 2.0, 2.0);
    // 60 steps down from the halfway point are more than enough to reach 0.
    for (int i = 0; i < 60; ++i)
        player.command(kVolDown);
    EXPECT_LE(level(), 1);
}

// start(false) does not wait for a window, so the second process can be timed. It must exit with
// status 1 in under 2 s and log that the window already exists, without touching the first
// player's playback or playlist file.
TEST_F(Player, ASecondPlayerExitsAtOnceAndLeavesTheFirstAlone) {
    load({media->tone});
    player.command(kPlay);
    const std::string m3u = ReadFile(player.file("winamp.m3u"));
    const auto start = std::chrono::steady_clock::now();
    const pid_t second = player.start(false);
    EXPECT_EQ(PlayerProcess::waitExit(second, 3000), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(win::IsWindow(player.hwnd()));
    EXPECT_EQ(player.user(0, kState), 1);
    EXPECT_EQ(ReadFile(player.file("winamp.m3u")), m3u);
    EXPECT_NE(player.log().find("already exists"), std::string::npos);
}

// The CPU time `pid` has used, in clock ticks.
long CpuTicks(pid_t pid) {
    // The command name in this file sits in parentheses and may itself hold spaces or ')', so the
    // fields are taken from after the last ')'. The +2 skips that parenthesis and the blank after
    // it.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Stops early if the stream runs out, leaving any missing field at 0.
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12)
            utime = std::stol(field);
        if (i == 13)
            stime = std::stol(field);
    }
    return utime + stime;
}

// A player out of descriptors (connections held open against a low limit) neither spins on its
// listener nor shuts out a client in use: the idlest connections make room.
TEST_F(Player, HeldConnectionsAgainstTheDescriptorLimitNeitherSpinNorShutOut) {
    // With the limit at 48 and 100 connections attempted, the player runs out of descriptors while
    // clients keep connecting.
    const rlimit low{48, 48};
    ASSERT_EQ(::prlimit(player.pid(), RLIMIT_NOFILE, &low, nullptr), 0);
    const std::string path = net::WindowSocketPath(net::RuntimeFolder(), "Winamp v1.x");
    std::vector<net::UniqueFd> held;
    for (int i = 0; i < 100; ++i)
        held.push_back(net::ConnectTo(path, 500));
    // After 300 ms to settle, CPU use over one second must stay under a tenth of a second's worth
    // of ticks, for example under 10 when the clock runs at 100 ticks per second.
    std::this_thread::sleep_for(300ms);
    const long before = CpuTicks(player.pid());
    std::this_thread::sleep_for(1s);
    const long used = CpuTicks(player.pid()) - before;
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 10) << "ticks in a second, nothing playing";
    const win::ScopedMessageTimeout poll(1000);
    // With the held connections still open, a new lookup must still reach the window under the
    // timeout set just above.
    EXPECT_EQ(win::FindWindowA("Winamp v1.x"), player.hwnd());
    EXPECT_TRUE(win::IsWindow(player.hwnd()));
    EXPECT_FALSE(player.title().empty());
}

// Two broken frames, two bytes of junk and one frame a byte over wire::kMaxFrame, are each sent on
// a fresh connection after the player's greeting. The player must close that connection while
// staying up and stopped.
TEST_F(Player, BrokenFramesCloseTheirConnectionOnly) {
    const auto path = net::WindowSocketPath(net::RuntimeFolder(), "Winamp v1.x");
    std::vector<std::vector<std::uint8_t>> bad = {
        {0xde, 0xad}, std::vector<std::uint8_t>(wire::kMaxFrame + 1, 0x4B)};
    for (const auto& packet : bad) {
        auto fd = net::ConnectTo(path, 1000);
        ASSERT_TRUE(fd);
        std::vector<std::uint8_t> hello;
        ASSERT_EQ(net::RecvPacket(fd.get(), hello, wire::kMaxFrame, 1000), net::RecvStatus::Ok);
        ASSERT_EQ(::send(fd.get(), packet.data(), packet.size(), MSG_NOSIGNAL),
                  ssize_t(packet.size()));
        std::vector<std::uint8_t> reply;
        EXPECT_EQ(net::RecvPacket(fd.get(), reply, wire::kMaxFrame, 1000), net::RecvStatus::Closed);
        EXPECT_EQ(player.user(0, kState), 0);
        EXPECT_TRUE(win::IsWindow(player.hwnd()));
    }
}

// Start-up files: a fresh player folder per test, so the files are written before the start.
class PlayerFiles : public ::testing::Test {
protected:
    PlayerProcess player;
};

// An ini without a [Winamp] section gets one appended after the existing text, with CRLF line ends
// and an extlist naming the formats checked below.
TEST_F(PlayerFiles, ExtlistIsAddedWhenMissing) {
    WriteFile(player.file("winamp.ini"), "[Other]\r\nx=1\r\n");
    player.start();
    ASSERT_NE(player.hwnd(), 0u);
    const std::string ini = ReadFile(player.file("winamp.ini"));
    ASSERT_TRUE(ini.starts_with("[Other]\r\nx=1\r\n[Winamp]\r\nextlist=MP3:MP2:")) << ini;
    for (const char* ext : {":WAV", ":OGG", ":FLAC"})
        EXPECT_NE(ini.find(ext), std::string::npos) << ext;
    EXPECT_TRUE(ini.ends_with("\r\n"));
}

// A [winamp] section with ExtList, in other letter case, counts as present, so the file must stay
// byte for byte as written.
TEST_F(PlayerFiles, TheUsersExtlistIsNeverOverwritten) {
    const std::string mine = "; mine\n[winamp]\nExtList=MP3\n[Other]\n";
    WriteFile(player.file("winamp.ini"), mine);
    player.start();
    ASSERT_NE(player.hwnd(), 0u);
    EXPECT_EQ(ReadFile(player.file("winamp.ini")), mine);
}

// The start-up playlist mixes an #EXTINF entry and a bare path. Both load, so entry 1 is the FLAC
// file and plays with its tags.
TEST_F(PlayerFiles, ThePlaylistFileIsLoadedAtStart) {
    const auto& media = TestMedia();
    WriteFile(player.file("winamp.m3u"),
              "#EXTM3U\n#EXTINF:1,Bob - Two\n" + media.ogg + "\n" + media.flac + "\n");
    player.start();
    ASSERT_NE(player.hwnd(), 0u);
    player.user(1, kSetCurrent);
    EXPECT_EQ(player.user(0, kCurrent), 1);
    player.command(kPlay);
    EXPECT_EQ(player.title(), "2. Cid - Three");
}

TEST_F(PlayerFiles, WinmsgScriptsThePlayer) {
    const auto& media = TestMedia();
    // Returns the tool's exit status, or -1 when it did not exit normally, and hands its printed
    // output back through out when one is given.
    auto run = [](const std::string& args, std::string* out = nullptr) {
        FILE* p = ::popen((std::string(KJ_WINMSG_EXE) + " " + args + " 2>/dev/null").c_str(), "r");
        std::string text;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            text += buf;
        const int status = ::pclose(p);
        if (out)
            *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    // Exit codes seen here are 0 when the message was delivered and its answer printed, 1 when no
    // window of the class exists, and 2 for commands the tool rejects, such as user with one
    // number or volume 3.
    EXPECT_EQ(run("title", &out), 1) << "no player yet";
    player.start();
    ASSERT_NE(player.hwnd(), 0u);
    EXPECT_EQ(run("copydata '" + media.ogg + "'", &out), 0);
    EXPECT_EQ(out, "1\n");
    EXPECT_EQ(run("command 40045", &out), 0);
    EXPECT_EQ(out, "0\n");
    EXPECT_EQ(run("user 0 104", &out), 0);
    EXPECT_EQ(out, "1\n");
    EXPECT_EQ(run("--class 'Winamp v1.x' title", &out), 0);
    EXPECT_EQ(out, "1. Bob - Two\n");
    EXPECT_EQ(run("--class Nothing title", &out), 1);
    EXPECT_EQ(run("user 1", &out), 2);
    EXPECT_EQ(run("volume 3", &out), 2);
    EXPECT_EQ(run("close", &out), 0);
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 3000), 0);
    EXPECT_EQ(run("user 0 104", &out), 1);
}

// A FIFO, a URL and a device file are all passed over without blocking, so the fourth entry is the
// first to play.
TEST_F(Player, OnlyLocalRegularFilesArePlayed) {
    const std::string fifo = player.folder() + "/pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    load({fifo, "http://127.0.0.1:9/x.mp3", "/dev/zero", media->ogg});
    player.command(kPlay); // none of the first three may block the player
    EXPECT_EQ(player.title(), "4. Bob - Two");
    EXPECT_EQ(player.user(0, kState), 1);
}
