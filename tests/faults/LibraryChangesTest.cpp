// The music folders changed between two runs of the real jukebox: songs added, the saved song
// removed, a song renamed and a folder made unreadable. The next boot's playlist is the folders
// as they are now, the saved song that has gone resumes nothing, and nothing crashes. The
// jukebox runs as an ordinary user, for whom the unreadable folder really is unreadable.
#include "platform/profile/Profile.h"
#include "tests/support/JukeboxRig.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

constexpr win::LPARAM kSetCurrent = 121, kCurrent = 125;
constexpr win::WPARAM kPlay = 40045;

// The paths of a playlist file the player wrote.
std::vector<std::string> Entries(const std::string& m3u) {
    std::vector<std::string> paths;
    std::istringstream lines(Slurp(m3u));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            paths.push_back(line);
    }
    return paths;
}

TEST(LibraryChanges, TheNextBootFollowsTheFoldersAsTheyAreNow) {
    JukeboxRig rig;
    const std::string a = rig.music + "/A", b = rig.music + "/B", c = rig.music + "/C";
    rig.songs(4, a);
    rig.songs(2, b);
    rig.install(UserIni(UserKeys(rig.player, rig.music + "/"), ""));
    rig.runAsNobody();
    const std::string ini = rig.file("jukebox.ini"), m3u = rig.player + "/winamp.m3u";

    // The first run: entry 3 (A/s3) plays at the shutdown, so A/s2 is saved.
    rig.start();
    ASSERT_TRUE(AsNobody([&] {
        return rig.waitPlaying(20s) && (::usleep(300000), rig.user(3, kSetCurrent), true) &&
               rig.command(kPlay) == 0 && WaitFor([&] { return rig.user(0, kCurrent) == 3; }, 5s);
    }));
    ::kill(rig.pid(), SIGTERM);
    ASSERT_EQ(rig.waitExit(30s), 0);
    rig.killPlayers();
    ASSERT_EQ(Entries(m3u),
              (std::vector<std::string>{a + "/s0.mp3", a + "/s1.mp3", a + "/s2.mp3", a + "/s3.mp3",
                                        b + "/s0.mp3", b + "/s1.mp3"}));
    ASSERT_EQ(profile::ReadString(ini, "dont tamper with", "LastSong", "?", 300), a + "/s2.mp3");

    fs::remove(a + "/s2.mp3");
    fs::rename(a + "/s1.mp3", a + "/renamed.mp3");
    rig.songs(1, c);
    fs::create_hard_link(a + "/s0.mp3", a + "/t0.mp3");
    ::chmod(b.c_str(), 0300); // entered, never listed

    // The second run: the playlist as the folders are now, and since the saved song has gone,
    // the player's own current entry plays (the first), as if nothing was saved.
    rig.start();
    EXPECT_TRUE(AsNobody([&] {
        return rig.waitPlaying(20s) && (::usleep(300000), rig.user(0, kCurrent) == 0);
    })) << "the saved song has gone: the player's current entry plays";
    EXPECT_EQ(Entries(m3u),
              (std::vector<std::string>{a + "/renamed.mp3", a + "/s0.mp3", a + "/s3.mp3",
                                        a + "/t0.mp3", c + "/s0.mp3"}));
    ::kill(rig.pid(), SIGTERM);
    EXPECT_EQ(rig.waitExit(30s), 0);
    EXPECT_EQ(profile::ReadString(ini, "dont tamper with", "LastSong", "?", 300), "")
        << "entry 0 played at the shutdown";
    if (HasFailure())
        std::fprintf(stderr, "jukebox log:\n%s\n", rig.log().c_str());
}

} // namespace
