// The remote's picture folder: a player that ended without removing its folder (a crash) leaves
// it in the runtime folder; the next player clears such folders of this user, and only those.
#include "player/mpris/CoverArt.h"

#include "tests/support/TempTree.h"

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace kj::player::mpris;
namespace fs = std::filesystem;

namespace {

std::set<std::string> CoverFolders(const fs::path& base) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base))
        if (entry.path().filename().string().starts_with("winamp-covers-"))
            names.insert(entry.path().filename().string());
    return names;
}

TEST(CoverArt, ClearsTheFoldersNoRunningPlayerHolds) {
    kj::test::TempTree runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    runtime.file("winamp-covers-crash1/cover-3.jpg", "picture");
    runtime.file("winamp-covers-crash2/.in-use", ""); // its player is gone: no lock held
    runtime.file("elsewhere/keep.jpg", "picture");
    fs::create_directory_symlink(runtime.path("elsewhere"), runtime.path("winamp-covers-link"));
    runtime.file("winamp-covers-file", "not a folder");

    const CoverArt running;
    std::set<std::string> left = CoverFolders(runtime.root());
    for (const char* gone : {"winamp-covers-crash1", "winamp-covers-crash2"})
        EXPECT_FALSE(left.count(gone)) << gone;
    for (const char* kept : {"winamp-covers-link", "winamp-covers-file"})
        EXPECT_TRUE(left.erase(kept)) << kept;
    ASSERT_EQ(left.size(), 1u) << "the running player's own folder";
    EXPECT_TRUE(fs::exists(runtime.path("elsewhere/keep.jpg")));

    // A second player keeps the folder of the one still running.
    const std::string first = *left.begin();
    {
        const CoverArt second;
        EXPECT_TRUE(fs::is_directory(runtime.path(first)));
        EXPECT_EQ(CoverFolders(runtime.root()).size(), 4u);
    }
    EXPECT_EQ(CoverFolders(runtime.root()).size(), 3u); // the second removed its own
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
