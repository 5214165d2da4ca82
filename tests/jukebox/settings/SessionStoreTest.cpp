// The state kept from one run to the next, on real files in a private folder: a round trip, a
// folder with none of the files, files that cannot be read, and a folder that cannot be written.
#include "jukebox/settings/SessionStore.h"

#include "platform/files/WholeFile.h"
#include "tests/support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kj;
using kj::test::RunUnprivileged;
using kj::test::TempTree;

namespace {

const std::vector<std::string> kPlaylist = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"};
const std::vector<venue::Request> kRequests = {{2, "/m/c.mp3"}, {0, "/m/a.mp3"}};
const library::RandomPool kPool = {"2", "0", "1"};

bool SaveAll(const SessionStore& store) {
    // Each save is tried, whatever the one before gave.
    const bool state = store.SaveState({"/m/b.mp3", "127.5", "3", "1"});
    const bool pool = store.SavePool(kPool, true);
    const bool queue = store.SaveQueue(kRequests);
    const bool credits = store.SaveCredits(7);
    return state && pool && queue && credits;
}

bool IsSaved(const SessionStore& store) {
    const SessionState s = store.ReadState();
    return s.lastSong == "/m/b.mp3" && s.volume == "127.5" && s.visnum == "3" && s.shuffle == "1" &&
           store.LoadPool("1") == kPool && store.LoadQueue(kPlaylist) == kRequests &&
           store.LoadCredits() == 7;
}

// Nothing kept: each key reads as the settings file's own path, the pool, the queue are empty
// and the credits 0.
bool IsEmpty(const SessionStore& store) {
    const std::string absent = store.SettingsPath().string();
    const SessionState s = store.ReadState();
    return s.lastSong == absent && s.volume == absent && s.visnum == absent &&
           s.shuffle == absent && store.LoadPool("1").empty() &&
           store.LoadQueue(kPlaylist).empty() && store.LoadCredits() == 0;
}

} // namespace

TEST(SessionStore, SavedStateComesBackAtTheNextStart) {
    TempTree t;
    t.file("jukebox.ini", "[Kestrivane]\nDirs=/m\n");
    ASSERT_TRUE(SaveAll(SessionStore(t.root())));
    EXPECT_TRUE(IsSaved(SessionStore(t.root())));
    EXPECT_EQ(SessionStore(t.root()).LoadPool("0"), library::RandomPool())
        << "the kept pool only with SuperRandom on";
    // The user's settings stay beside the state.
    EXPECT_NE(kj::files::ReadWholeFile(t.path("jukebox.ini")).value_or("").find("Dirs=/m"),
              std::string::npos);
}

// A folder with none of the files, or with files the jukebox cannot read: the empty state, and
// what was lost of a venue's file is reported; nothing is reported for a file never made.
TEST(SessionStore, WhatCannotBeReadIsTheEmptyState) {
    struct Case {
        const char* name;
        std::function<void(const TempTree&)> make;
        bool reported; // the queue's and the credits' loss on the standard error
    };
    const Case cases[] = {
        {"missing", [](const TempTree&) {}, false},
        {"folders in place of the files",
         [](const TempTree& t) {
             for (const char* name : {"jukebox.ini", "rndbuffer.m3u", "queue.m3u", "credits.txt"})
                 t.folder(name);
         },
         true},
    };
    for (const Case& c : cases) {
        TempTree t;
        c.make(t);
        const SessionStore store(t.root());
        testing::internal::CaptureStderr();
        EXPECT_TRUE(IsEmpty(store)) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("queue.m3u is not a regular file") != std::string::npos, c.reported)
            << c.name << ": " << said;
        EXPECT_EQ(said.find("credits.txt is not a regular file") != std::string::npos, c.reported)
            << c.name << ": " << said;
    }

    // Files saved, then made unreadable: the empty state for a user the permissions apply to.
    TempTree t;
    ASSERT_TRUE(SaveAll(SessionStore(t.root())));
    for (const char* name : {"jukebox.ini", "rndbuffer.m3u", "queue.m3u", "credits.txt"})
        ASSERT_EQ(::chmod(t.path(name).c_str(), 0), 0) << name;
    EXPECT_TRUE(RunUnprivileged([&] { return IsEmpty(SessionStore(t.root())); }));
}

// A folder that cannot be written: every save says false and names its file once on the
// standard error, and a kept state stays whole.
TEST(SessionStore, AFolderThatCannotBeWrittenIsReportedAndKeepsTheOldState) {
    TempTree t;
    const SessionStore gone(t.root() / "gone");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveAll(gone));
    const std::string said = testing::internal::GetCapturedStderr();
    for (const std::filesystem::path& file :
         {gone.SettingsPath(), gone.PoolPath(), gone.QueuePath(), gone.CreditsPath()})
        EXPECT_NE(said.find("Kestrivane Jukebox: could not save " + file.string() + "\n"),
                  std::string::npos)
            << said;

    const SessionStore kept(t.folder("kept"));
    ASSERT_TRUE(SaveAll(kept));
    ASSERT_EQ(::chmod(t.path("kept").c_str(), 0555), 0);
    for (const char* name : {"jukebox.ini", "rndbuffer.m3u", "queue.m3u", "credits.txt"})
        ASSERT_EQ(::chmod(t.path(std::string("kept/") + name).c_str(), 0644), 0);
    EXPECT_TRUE(RunUnprivileged([&] {
        const bool refused = !kept.SaveState({"", "0", "0", "0"}) && !kept.SavePool({}, true) &&
                             !kept.SaveQueue({}) && !kept.SaveCredits(0);
        return refused && IsSaved(kept);
    }));
}
