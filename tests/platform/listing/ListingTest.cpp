/*
 * Checks ListFolder, ListSubfolders and ListFiles against real temporary trees. The tests cover
 * how entries are split into folders and files, sorted by NameLess and filtered by pattern, and
 * how unreadable or non-folder paths come back empty with readable false.
 */
#include "platform/listing/Listing.h"

#include "platform/listing/Names.h"
#include "tests/support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using kj::listing::ListFiles;
using kj::listing::ListFolder;
using kj::listing::ListSubfolders;
using kj::test::TempTree;
using Names = std::vector<std::string>;

// Hidden names are dropped from both lists. A symlink to a folder is not listed as a folder, a
// link to a regular file counts as a file, and neither a dangling link nor a FIFO appears at all.
// Patterns ignore case, so "*.MP3" picks up the ".mp3" names and the link.
TEST(ListFolder, SortsSplitsAndHides) {
    TempTree t;
    t.file("b.mp3");
    t.file("A.mp3");
    t.file("c.txt");
    t.file(".hidden.mp3");
    t.folder("Zeta");
    t.folder("alpha");
    t.folder(".git");
    std::filesystem::create_directory_symlink(t.path("alpha"), t.path("link-to-alpha"));
    std::filesystem::create_symlink(t.path("b.mp3"), t.path("link-to-b.mp3"));
    std::filesystem::create_symlink(t.path("gone.mp3"), t.path("dangling.mp3"));
    ASSERT_EQ(::mkfifo(t.path("pipe.mp3").c_str(), 0644), 0);

    const auto listing = ListFolder(t.path());
    EXPECT_TRUE(listing.readable);
    EXPECT_EQ(listing.folders, (Names{"alpha", "Zeta"}));
    EXPECT_EQ(listing.files, (Names{"A.mp3", "b.mp3", "c.txt", "link-to-b.mp3"}));
    EXPECT_EQ(ListSubfolders(t.path()), (Names{"alpha", "Zeta"}));
    EXPECT_EQ(ListFiles(t.path(), "*.MP3"), (Names{"A.mp3", "b.mp3", "link-to-b.mp3"}));
    EXPECT_EQ(ListFiles(t.path(), "*.wav"), Names{});
}

// The path passed in may itself be a symlink to a folder; it is listed through the link rather
// than refused.
TEST(ListFolder, ALinkNamedAsTheFolderItselfIsFollowed) {
    TempTree t;
    t.file("music/a.mp3");
    std::filesystem::create_directory_symlink(t.path("music"), t.path("music-link"));
    EXPECT_EQ(ListFolder(t.path("music-link")).files, Names{"a.mp3"});
}

// Names are listed as raw bytes, control characters and non-UTF-8 bytes included. The expected
// order is built with NameLess, the same ordering the listing must use.
TEST(ListFolder, NamesWithAnyBytesComeBackUnchanged) {
    TempTree t;
    const Names odd{"\x01\x02.mp3", "new\nline.mp3", "tab\t.mp3",       " lead and trail .mp3",
                    "\xff\xfe.mp3", "quote\".mp3",   "back\\slash.mp3", "semi;colon:.mp3"};
    for (const auto& name : odd)
        t.file(name);
    Names listed = ListFolder(t.path()).files;
    Names expected = odd;
    std::sort(expected.begin(), expected.end(),
              [](auto& a, auto& b) { return kj::listing::NameLess(a, b); });
    EXPECT_EQ(listed, expected);
}

// An empty path, a 5000-byte path, a missing path and a regular file all give readable false and
// both lists empty. The printed path is cut to 40 characters so that the long one stays legible.
TEST(ListFolder, WhatCannotBeListedIsEmpty) {
    TempTree t;
    t.file("plain.mp3");
    for (const std::string& path :
         {t.path("missing"), t.path("plain.mp3"), std::string(), std::string(5000, 'a')}) {
        const auto listing = ListFolder(path);
        EXPECT_FALSE(listing.readable) << path.substr(0, 40);
        EXPECT_TRUE(listing.files.empty());
        EXPECT_TRUE(listing.folders.empty());
    }
}

TEST(ListFolder, UnreadableFolderIsEmptyForTheUserItCannotRead) {
    // Root reads any folder, so the check runs as an unprivileged user.
    TempTree t;
    t.file("locked/a.mp3");
    t.folder("locked/sub");
    t.file("open/b.mp3");
    // Mode 0 is set only after the children are created, since after it nothing inside can be made
    // or listed by a non-root user.
    ASSERT_EQ(::chmod(t.path("locked").c_str(), 0), 0);
    const std::string locked = t.path("locked");
    const std::string open = t.path("open");
    EXPECT_TRUE(kj::test::RunUnprivileged([&] {
        const auto listing = ListFolder(locked);
        // The sibling shows that the user reaches the tree at all.
        return !listing.readable && listing.files.empty() && listing.folders.empty() &&
               ListFolder(open).files == Names{"b.mp3"};
    }));
}
