// The player's remote control against a private session bus, driven with playerctl (and
// dbus-send for what playerctl does not read): every command as the message table's own, the
// volume, the position, the playing song's metadata and picture, the signals of every change,
// and a player without a bus that runs as before.
#include "tests/mpris/RemoteSongs.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace kj::test;
namespace fs = std::filesystem;

namespace {

constexpr kj::win::LPARAM kPlaying = 104, kPosition = 105, kSetVolume = 122, kCurrent = 125;
constexpr kj::win::WPARAM kPlay = 40045, kPause = 40046, kNext = 40048;

std::string Ctl(const std::string& args) {
    return Output("playerctl " + args);
}

class Remote : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
        const RemoteSongs& s = Songs();
        WriteFile(player.file("winamp.m3u"),
                  "#EXTM3U\n" + s.tagged + "\n" + s.beside + "\n" + s.plain + "\n");
        ASSERT_NE(player.start(), -1);
        ASSERT_NE(player.hwnd(), 0);
        ASSERT_TRUE(WaitUntil([&] { return !Ctl("-l").empty(); }, 5000)) << player.log();
    }

    // Waits until the player answers `state` to WM_USER 104 and `current` to WM_USER 125.
    bool reaches(long state, long current) {
        return WaitUntil(
            [&] {
                return player.user(0, kPlaying) == state && player.user(0, kCurrent) == current;
            },
            5000);
    }

    // Calls `method` of the player's object with dbus-send; the reply as it prints it.
    std::string call(const std::string& method, const std::string& arguments = "") {
        return Output("dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2." +
                      Ctl("-l") + " /org/mpris/MediaPlayer2 " + method + " " + arguments);
    }

    // A property as dbus-send prints it: "string \"...\"", "boolean false", "double 1", ...
    std::string property(const std::string& interface, const std::string& name) {
        const std::string text =
            call("org.freedesktop.DBus.Properties.Get", "string:" + interface + " string:" + name);
        const auto at = text.find("variant");
        if (at == std::string::npos)
            return {};
        const auto value = text.find_first_not_of(" \n", at + 7);
        return text.substr(value);
    }

    SessionBus bus;       // first, so that the player finds it
    PlayerProcess player; // and ends before it
};

TEST_F(Remote, ThePlayerServesUnderANameOfItsOwnRun) {
    EXPECT_EQ(Ctl("-l"), "kestrivane.instance" + std::to_string(player.pid()));
    const std::string root = "org.mpris.MediaPlayer2", playerIf = root + ".Player";
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {root, "Identity", "string \"Kestrivane Jukebox\""},
        {root, "DesktopEntry", "string \"kestrivane-jukebox\""},
        {root, "CanQuit", "boolean false"},
        {root, "CanRaise", "boolean false"},
        {root, "HasTrackList", "boolean false"},
        {playerIf, "CanControl", "boolean true"},
        {playerIf, "CanSeek", "boolean false"},
        {playerIf, "CanPlay", "boolean true"},
        {playerIf, "CanGoNext", "boolean true"},
        {playerIf, "Rate", "double 1"},
        {playerIf, "MinimumRate", "double 1"},
        {playerIf, "MaximumRate", "double 1"},
    };
    for (const auto& [interface, name, value] : cases)
        EXPECT_EQ(property(interface, name), value) << name;
    // Quitting from a remote would end the jukebox's run: it does nothing.
    call("org.mpris.MediaPlayer2.Quit");
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 300), -1);
}

TEST_F(Remote, EveryCommandActsAsTheMessageTable) {
    struct Step {
        std::string command;
        long state, current; // the replies to WM_USER 104 and 125 afterwards
        std::string status;
    };
    const std::vector<Step> steps{
        {"play", 1, 0, "Playing"}, {"pause", 3, 0, "Paused"},      {"pause", 3, 0, "Paused"},
        {"play", 1, 0, "Playing"}, {"play-pause", 3, 0, "Paused"}, {"play-pause", 1, 0, "Playing"},
        {"next", 1, 1, "Playing"}, {"next", 1, 2, "Playing"},      {"previous", 1, 1, "Playing"},
        {"stop", 0, 1, "Stopped"}, {"pause", 0, 1, "Stopped"},     {"play-pause", 1, 1, "Playing"},
        {"stop", 0, 1, "Stopped"}, {"play", 1, 1, "Playing"},
    };
    for (const Step& s : steps) {
        Ctl(s.command);
        EXPECT_TRUE(reaches(s.state, s.current)) << s.command << " to " << s.status;
        EXPECT_EQ(Ctl("status"), s.status) << s.command;
    }
    // A resumed song goes on where it was paused instead of starting over.
    ASSERT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > 1200; }, 5000));
    Ctl("pause");
    ASSERT_TRUE(reaches(3, 1));
    Ctl("play");
    ASSERT_TRUE(reaches(1, 1));
    EXPECT_GE(player.user(0, kPosition), 1200);
}

TEST_F(Remote, VolumeAndPositionReadAsThePlayerHasThem) {
    EXPECT_EQ(Ctl("volume"), "1.000000");
    Ctl("volume 0.5");
    EXPECT_EQ(Ctl("volume"), "0.501961") << "128 of 255";
    player.user(64, kSetVolume); // as the jukebox sets it
    EXPECT_EQ(Ctl("volume"), "0.250980");
    Ctl("volume 1.5");
    EXPECT_EQ(Ctl("volume"), "1.000000");

    EXPECT_EQ(Ctl("position"), "0.000000") << "nothing plays";
    player.command(kPlay);
    ASSERT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > 1000; }, 5000));
    const double remote = std::stod(Ctl("position"));
    const double local = player.user(0, kPosition) / 1000.0;
    EXPECT_NEAR(remote, local, 0.3);
    EXPECT_GT(remote, 1.0);
}

TEST_F(Remote, MetadataOfEachSongWithItsPicture) {
    const RemoteSongs& s = Songs();
    const auto meta = [&](const std::string& key) {
        return Ctl("metadata --format '{{" + key + "}}'");
    };
    EXPECT_EQ(meta("mpris:trackid"), "'/org/mpris/MediaPlayer2/TrackList/NoTrack'");

    player.command(kPlay);
    ASSERT_TRUE(reaches(1, 0));
    EXPECT_EQ(meta("xesam:title"), "Tone");
    EXPECT_EQ(meta("xesam:artist"), "Ann");
    EXPECT_EQ(meta("xesam:album"), "First Album");
    EXPECT_NEAR(std::stoll(meta("mpris:length")), 30'000'000, 100'000);
    EXPECT_EQ(meta("mpris:trackid"), "'/org/kestrivane/Jukebox/Track/0'");
    EXPECT_EQ(meta("xesam:url"),
              QUrl::fromLocalFile(QString::fromStdString(s.tagged)).toString().toStdString());
    // The embedded cover, written out byte for byte for remotes that take files.
    const QUrl embedded(QString::fromStdString(meta("mpris:artUrl")));
    ASSERT_TRUE(embedded.isLocalFile()) << embedded.toString().toStdString();
    const std::string written = embedded.toLocalFile().toStdString();
    EXPECT_EQ(ReadFile(written), ReadFile(s.cover));
    EXPECT_EQ(fs::status(fs::path(written).parent_path()).permissions() &
                  (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none)
        << "a folder of the user's own";

    player.command(kNext);
    ASSERT_TRUE(reaches(1, 1));
    EXPECT_EQ(meta("xesam:title"), "Two");
    EXPECT_EQ(meta("xesam:album"), "");
    EXPECT_EQ(meta("mpris:artUrl"),
              QUrl::fromLocalFile(QString::fromStdString(s.besideArt)).toString().toStdString())
        << "the picture beside the song";
    EXPECT_FALSE(fs::exists(written)) << "the former song's picture is gone";

    player.command(kNext);
    ASSERT_TRUE(reaches(1, 2));
    EXPECT_EQ(meta("xesam:title"), "plain") << "the file's name stands in for a title";
    EXPECT_EQ(meta("xesam:artist"), "");
    EXPECT_EQ(meta("mpris:artUrl"), "");
}

// A song whose tag nests chapter frames 20,000 deep (TagLib read them by recursion until the
// player's stack overflowed) and whose name is no UTF-8: the remote reads it and the player
// serves on, naming the file by its own bytes.
TEST_F(Remote, AHostileSongLeavesThePlayerServing) {
    const auto bytes = [](std::uint32_t n, int shift) {
        std::string out;
        for (int i = 3; i >= 0; --i)
            out += char((n >> (i * shift)) & ((1u << shift) - 1));
        return out;
    };
    const std::string title("TIT2\0\0\0\x05\0\0\0Deep", 15);
    constexpr int kDepth = 20000, kLevel = 28; // a header and the fields of one chapter
    std::string frames;
    for (int level = 0; level < kDepth; ++level)
        frames += "CHAP" + bytes(std::uint32_t((kDepth - level) * kLevel - 10 + title.size()), 8) +
                  std::string("\0\0c\0", 4) + std::string(16, '\0');
    frames += title;
    const std::string hostile = player.file("chapters \xE9.mp3");
    WriteFile(hostile, "ID3" + std::string("\x03\0\0", 3) + bytes(std::uint32_t(frames.size()), 7) +
                           frames + ReadFile(Songs().plain));
    ASSERT_EQ(player.add(hostile), 1);

    player.command(kPlay);
    ASSERT_TRUE(reaches(1, 0));
    for (long entry = 1; entry <= 3; ++entry) {
        player.command(kNext);
        ASSERT_TRUE(reaches(1, entry)) << player.log();
    }
    const auto meta = [&](const std::string& key) {
        return Ctl("metadata --format '{{" + key + "}}'");
    };
    EXPECT_EQ(meta("xesam:url"), "file://" + player.folder() + "/chapters%20%E9.mp3");
    EXPECT_EQ(meta("mpris:artUrl"), "");
    EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 0), -1) << player.log();
    EXPECT_EQ(player.user(0, kCurrent), 3);
}

TEST_F(Remote, EveryChangeIsSignalled) {
    // A remote that only listens: it sees changes made through the message table, as the jukebox
    // makes them, without asking.
    const std::string file = player.file("heard.txt");
    auto listener = std::async(std::launch::async, [&] {
        Output("playerctl --follow metadata --format '{{status}}|{{title}}|{{volume}}' > '" + file +
                   "'",
               8);
    });
    // It has subscribed once it has printed what it found.
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(file).empty(); }, 5000));
    const auto step = [&](auto send, long state, long current) {
        send();
        EXPECT_TRUE(reaches(state, current));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    step([&] { player.command(kPlay); }, 1, 0);
    step([&] { player.command(kNext); }, 1, 1);
    step([&] { player.user(51, kSetVolume); }, 1, 1);
    step([&] { player.command(kPause); }, 3, 1);
    listener.get();
    const std::string lines = ReadFile(file);
    for (const char* line :
         {"Playing|Tone|1.0", "Playing|Two|1.0", "Playing|Two|0.2", "Paused|Two|0.2"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << " in\n" << lines;
}

// A flood of fire-and-forget Next calls (a remote's key stuck, a script) keeps the window
// answering within a poll's time, and the burst ends on the entry the calls one by one lead to.
TEST_F(Remote, AFloodOfNextCallsLeavesTheWindowAnswering) {
    player.command(kPlay);
    ASSERT_TRUE(reaches(1, 0));
    int argc = 1;
    char name[] = "flood";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QDBusConnection remote =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "flood");
    ASSERT_TRUE(remote.isConnected());
    const QString service = "org.mpris.MediaPlayer2." + QString::fromStdString(Ctl("-l"));
    constexpr int kCalls = 1500;
    for (int i = 0; i < kCalls; ++i)
        remote.send(QDBusMessage::createMethodCall(service, "/org/mpris/MediaPlayer2",
                                                   "org.mpris.MediaPlayer2.Player", "Next"));
    // The jukebox's poll asks many times a second, and takes a player silent for its time-out
    // for one that has stopped answering.
    const kj::win::ScopedMessageTimeout poll(1000);
    int unanswered = 0;
    for (int i = 0; i < 20; ++i) {
        if (player.user(0, kPlaying) != 1)
            ++unanswered;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(unanswered, 0);
    EXPECT_TRUE(reaches(1, kCalls % 3)) << "three songs: " << kCalls << " steps from the first";
    QDBusConnection::disconnectFromBus("flood");
}

TEST_F(Remote, ABusThatGoesAwayLeavesThePlayerPlaying) {
    player.command(kPlay);
    ASSERT_TRUE(reaches(1, 0));
    bus.stop();
    player.command(kNext);
    EXPECT_TRUE(reaches(1, 1));
    player.command(kPause);
    EXPECT_TRUE(reaches(3, 1));
}

// A session bus that does not answer (stopped before the player starts, or while it runs) holds
// up neither the player's start nor its end.
TEST(RemoteWithAStoppedBus, ThePlayerStartsAndEndsInTime) {
    for (const bool stoppedFirst : {true, false}) {
        SessionBus bus;
        ASSERT_TRUE(bus.running());
        PlayerProcess player;
        WriteFile(player.file("winamp.m3u"), "#EXTM3U\n" + Songs().tagged + "\n");
        if (stoppedFirst)
            ::kill(bus.pid(), SIGSTOP);
        ASSERT_NE(player.start(), -1);
        EXPECT_NE(player.hwnd(), 0) << "stopped first: " << stoppedFirst << "\n" << player.log();
        if (!stoppedFirst) {
            EXPECT_TRUE(WaitUntil([&] { return !Ctl("-l").empty(); }, 5000));
            ::kill(bus.pid(), SIGSTOP);
        }
        player.command(kPlay);
        EXPECT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > 300; }, 5000));
        player.command(kNext);
        ::kill(player.pid(), SIGTERM);
        EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 3000), 0)
            << "stopped first: " << stoppedFirst;
        ::kill(bus.pid(), SIGCONT);
    }
}

// Without a session bus, or with one that cannot be reached, the player runs as it always has.
TEST(RemoteWithoutBus, ThePlayerRunsAsBefore) {
    for (const char* address : {static_cast<const char*>(nullptr), "unix:path=/nonexistent/bus"}) {
        if (address)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        PlayerProcess player;
        WriteFile(player.file("winamp.m3u"), "#EXTM3U\n" + Songs().tagged + "\n");
        ASSERT_NE(player.start(), -1);
        ASSERT_NE(player.hwnd(), 0) << (address ? address : "no address");
        player.command(kPlay);
        EXPECT_TRUE(WaitUntil([&] { return player.user(0, kPosition) > 300; }, 5000));
        EXPECT_EQ(player.title(), "1. Ann - Tone");
        ::kill(player.pid(), SIGTERM);
        EXPECT_EQ(PlayerProcess::waitExit(player.pid(), 5000), 0);
    }
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
