/*
 * Checks GetM3UFile, which appends the paths of an m3u file to a vector. LF and CR LF end a line,
 * but a lone CR stays in the path. Spaces around a path are trimmed; tabs are not. Blank lines are
 * skipped. The only lines dropped are those that start with #EXTM3U or #EXTINF in capitals, even
 * after leading spaces.
 */
#include "jukebox/library/PlaylistFile.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using kj::library::GetM3UFile;
using kj::test::TempTree;
using Names = std::vector<std::string>;

TEST(GetM3UFile, Table) {
    struct Case {
        const char* name;
        std::string text;
        Names entries;
    };
    const Case cases[] = {
        {"player's own file",
         "#EXTM3U\n#EXTINF:181,Artist - One\n/m/one.mp3\n#EXTINF:-1,Two\n/m/two.ogg\n",
         {"/m/one.mp3", "/m/two.ogg"}},
        {"CR LF lines", "#EXTM3U\r\n#EXTINF:1,a\r\n/m/a.mp3\r\n/m/b.mp3", {"/m/a.mp3", "/m/b.mp3"}},
        {"spaces around a path", "   /m/spaced name.mp3   \n", {"/m/spaced name.mp3"}},
        {"blank lines", "\n   \n/m/a.mp3\n\n", {"/m/a.mp3"}},
        {"other # lines are entries",
         "#extinf:1,lower\n#comment\n  #EXTINF:2,x\n",
         {"#extinf:1,lower", "#comment"}},
        {"tab is not trimmed", "\t/m/a.mp3\n", {"\t/m/a.mp3"}},
        {"odd bytes kept",
         "/m/\xff\x01 q\".mp3\n/m/a\rb.mp3\n",
         {"/m/\xff\x01 q\".mp3", "/m/a\rb.mp3"}},
        {"empty file", "", {}},
    };
    TempTree t;
    for (const Case& c : cases) {
        Names playlist;
        GetM3UFile(t.file("winamp.m3u", c.text), playlist);
        EXPECT_EQ(playlist, c.entries) << c.name;
    }
}

// A big file is read in blocks of 1 MiB: lines that run from one block into the next, a CR at
// the end of a block with its LF at the start of the next, and a last line without its LF.
TEST(GetM3UFile, LinesAcrossBlocksComeWhole) {
    constexpr std::size_t kBlock = 1 << 20;
    // The first line is 1 + (kBlock - 2) + 1 = kBlock bytes up to and including its CR, so its LF
    // is the first byte of the second block.
    std::string text = "/" + std::string(kBlock - 2, 'a') + "\r\n"; // CR last in the block
    Names expected{"/" + std::string(kBlock - 2, 'a')};
    // Path lengths vary with i % 97, so line ends land at shifting offsets around each block edge.
    // The loop stops at 3 MiB or more, past two more edges, and every path carries spaces that
    // must be trimmed.
    for (int i = 0; text.size() < 3 * kBlock; ++i) {
        const std::string path =
            "/m/" + std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i) + ".mp3";
        text += "#EXTINF:-1,song " + std::to_string(i) + "\n  " + path + " \n";
        expected.push_back(path);
    }
    // The last line has no LF, so the final block ends in the middle of a line.
    text += "/m/last.mp3";
    expected.push_back("/m/last.mp3");
    TempTree t;
    Names playlist;
    GetM3UFile(t.file("winamp.m3u", text), playlist);
    EXPECT_EQ(playlist.size(), expected.size());
    EXPECT_TRUE(playlist == expected);
}

TEST(GetM3UFile, AppendsWithoutEmptyingFirst) {
    TempTree t;
    Names playlist{"/earlier.mp3"};
    GetM3UFile(t.file("winamp.m3u", "/m/a.mp3\n"), playlist);
    EXPECT_EQ(playlist, (Names{"/earlier.mp3", "/m/a.mp3"}));
}

TEST(GetM3UFile, MissingOrUnreadableFileGivesAnEmptyPlaylist) {
    TempTree t;
    Names playlist;
    GetM3UFile(t.path("winamp.m3u"), playlist); // missing
    // A folder named like a playlist also adds nothing.
    GetM3UFile(t.folder("a-folder.m3u"), playlist);
    EXPECT_TRUE(playlist.empty());

    const std::string locked = t.file("locked.m3u", "/m/a.mp3\n");
    // The locked file is read in an unprivileged run, since root would read it despite mode 0.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_TRUE(kj::test::RunUnprivileged([&] {
        Names seen;
        GetM3UFile(locked, seen);
        return seen.empty();
    }));
}
