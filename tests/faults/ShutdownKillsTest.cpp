// The jukebox killed with SIGKILL at random moments of its shutdown, while it saves the state
// into the user's jukebox.ini and the random pool into rndbuffer.m3u: after every kill each file
// is whole, either as it was or as the shutdown writes it. KJ_FAULT_KILLS sets the number of
// kills (scripts/faults.sh runs many).
#include "platform/profile/Profile.h"
#include "tests/support/JukeboxRig.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

constexpr const char* kState = "dont tamper with";

// The state keys the shutdown writes.
const char* const kStateKeys[] = {"VolumeState", "LastSong", "VisNum", "Shuffle"};

std::timespec Now() {
    std::timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return t;
}
double Seconds(const std::timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double Modified(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? Seconds(st.st_mtim) : 0;
}

class ShutdownKills : public ::testing::Test {
protected:
    void SetUp() override {
        rig.songs(6, rig.music);
        keys = UserKeys(rig.player, rig.music + "/");
        oldIni = UserIni(keys, "VolumeState=127.5\r\nLastSong=" + rig.music +
                                   "/s4.mp3\r\nVisNum=3.7\r\nShuffle=-1\r\n");
        // A pool file as an older version or an editor left it: the shutdown rewrites it.
        oldPool = "\"4\"\r\n 2\r\n\"3\"\t\r\n\r\n\"1\"";
        rig.install(oldIni);
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "jukebox log:\n%s\n", rig.log().c_str());
    }

    void Restore() const {
        Spill(rig.file("jukebox.ini"), oldIni);
        Spill(rig.file("rndbuffer.m3u"), oldPool);
    }
    // Boots the jukebox on the old files and makes the player play entry 2, so that the shutdown
    // saves the song before it; then sends SIGTERM. The time the signal went.
    std::timespec BootAndStop() {
        Restore();
        rig.start();
        EXPECT_TRUE(rig.waitPlaying(20s)) << "the boot plays the saved song";
        ::usleep(300000); // the rest of the boot: the restore of the state, the poll
        rig.user(2, 121);
        rig.command(40045);
        EXPECT_TRUE(WaitFor([&] { return rig.user(0, 125) == 2; }, 5s));
        const std::timespec sent = Now();
        ::kill(rig.pid(), SIGTERM);
        return sent;
    }

    JukeboxRig rig;
    std::vector<IniKey> keys;
    std::string oldIni, oldPool;
};

TEST_F(ShutdownKills, EveryKillLeavesEachFileOldOrNewAndWhole) {
    // A shutdown that is not interrupted: its outcome, and how long it takes.
    const std::timespec sent = BootAndStop();
    ASSERT_EQ(rig.waitExit(30s), 0);
    const double duration = Seconds(Now()) - Seconds(sent);
    // A file's time stamp comes from a coarser clock than Now(): writes done within a tick of the
    // signal may read as done before it.
    const double writesEnd = std::max(0.0, Modified(rig.file("jukebox.ini")) - Seconds(sent));
    const std::string newIni = Slurp(rig.file("jukebox.ini"));
    const std::string newPool = Slurp(rig.file("rndbuffer.m3u"));
    rig.killPlayers();
    ASSERT_EQ(newPool, "\"4\"\r\n\"2\"\r\n\"3\"\r\n\"1\"\r\n");
    const std::string newValues[] = {"127.5", rig.music + "/s1.mp3", "3", "1"};
    for (std::size_t i = 0; i < std::size(kStateKeys); ++i)
        EXPECT_EQ(profile::ReadString(rig.file("jukebox.ini"), kState, kStateKeys[i], "?", 300),
                  newValues[i]);

    // The state keys are written together: each kill leaves the old file or the new one.
    std::vector<std::string> stages{oldIni};
    {
        const std::string scratch = rig.file("scratch.ini");
        Spill(scratch, oldIni);
        std::vector<profile::Entry> entries;
        for (std::size_t i = 0; i < std::size(kStateKeys); ++i)
            entries.push_back({kStateKeys[i], newValues[i]});
        ASSERT_TRUE(profile::WriteStrings(scratch, kState, entries));
        stages.push_back(Slurp(scratch));
        fs::remove(scratch);
    }
    ASSERT_EQ(stages.back(), newIni) << "only the state keys change, in place";

    const char* env = std::getenv("KJ_FAULT_KILLS");
    const int kills = env ? std::max(1, std::atoi(env)) : 20;
    std::mt19937 random(std::random_device{}());
    // Every other kill aims at the writes, which take only the first part of the shutdown.
    std::uniform_real_distribution<double> anyTime(0, duration),
        writing(0, std::max(writesEnd * 1.2, 0.001));
    int before = 0, inside = 0, after = 0;
    std::size_t mostLeftovers = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const double wait = k % 2 ? anyTime(random) : writing(random);
        BootAndStop();
        ::usleep(useconds_t(wait * 1e6));
        ::kill(rig.pid(), SIGKILL);
        ASSERT_NE(rig.waitExit(10s), -1);
        rig.killPlayers();

        const std::string ini = Slurp(rig.file("jukebox.ini"));
        const std::string pool = Slurp(rig.file("rndbuffer.m3u"));
        const auto stage = std::find(stages.begin(), stages.end(), ini);
        ASSERT_NE(stage, stages.end()) << "a torn or mixed jukebox.ini:\n" << ini;
        ASSERT_TRUE(pool == oldPool || pool == newPool) << "a torn rndbuffer.m3u:\n" << pool;
        for (const IniKey& key : keys)
            ASSERT_EQ(profile::ReadString(rig.file("jukebox.ini"), key.section, key.key, "?", 300),
                      key.value)
                << key.key;
        // Killed in the middle of a write, a temporary file may stay; the next write of the
        // same file takes its place, so they do not pile up.
        const auto leftovers = HiddenFiles(rig.program);
        mostLeftovers = std::max(mostLeftovers, leftovers.size());
        ASSERT_LE(leftovers.size(), 2u) << leftovers[0];

        if (pool == oldPool && stage == stages.begin())
            ++before;
        else if (stage + 1 == stages.end())
            ++after;
        else
            ++inside;
    }

    // A shutdown that completes afterwards leaves no temporary file behind.
    BootAndStop();
    ASSERT_EQ(rig.waitExit(30s), 0);
    rig.killPlayers();
    EXPECT_EQ(Slurp(rig.file("jukebox.ini")), newIni);
    EXPECT_TRUE(HiddenFiles(rig.program).empty());

    std::printf("shutdown %.0f ms, its writes done %.0f ms after SIGTERM\n"
                "%d kills during the shutdown writes, nothing lost: %d before the first file was "
                "replaced, %d between the replacements, %d after the last; at most %zu "
                "temporary files left at once\n",
                duration * 1000, writesEnd * 1000, kills, before, inside, after, mostLeftovers);
}

} // namespace
