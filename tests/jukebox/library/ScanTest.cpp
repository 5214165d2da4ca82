/*
 * Tests how the library scan turns settings text into the song list the tests call list2.
 * ExtPatterns turns a colon-separated extension list into "*.EXT" patterns, and MusicDirs splits a
 * semicolon-separated folder list. ScanFolders walks one tree into per-folder file lists, and
 * ScanLibrary joins all of these into one flat list. Each test builds real files in a TempTree and
 * shows the tree's root as "@", so the expected lists read the same wherever the temporary folder
 * is.
 */
#include "jukebox/library/Scan.h"

#include "tests/support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kj::library;
using kj::test::TempTree;
using Names = std::vector<std::string>;

namespace {

// Replaces every "@" in `text` with the tree's root.
std::string AtRoot(const TempTree& t, std::string text) {
    // Every "@" is replaced, so "@/n;@/m" under the root /tmp/x becomes "/tmp/x/n;/tmp/x/m" and
    // each configured folder is rooted.
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
        text.replace(at, 1, t.path());
    return text;
}

// List2 of a scan, with the root written as "@".
Names Scan(const TempTree& t, std::string_view extlist, const std::string& dirs) {
    // The patterns and folders come from the same parsers tested below, so each case runs the
    // whole way from settings text to list2.
    Names list2 = ScanLibrary(ExtPatterns(extlist), MusicDirs(AtRoot(t, dirs)));
    // Only a leading root is rewritten; a path from outside the tree stays whole and shows as such
    // in a failure.
    for (auto& path : list2)
        if (path.starts_with(t.path()))
            path.replace(0, t.path().size(), "@");
    return list2;
}

} // namespace

// Each colon-separated part gets "*." in front and is not trimmed. An empty list gives no pattern,
// but a trailing colon gives a bare "*.".
TEST(ExtPatterns, Table) {
    const std::pair<const char*, Names> cases[] = {
        {"MP3:MP2:WAV", {"*.MP3", "*.MP2", "*.WAV"}},
        {"", {}},
        {"MP3: MP2", {"*.MP3", "*. MP2"}},
        {"MP3:", {"*.MP3", "*."}},
        {"/opt/player/winamp.ini", {"*./opt/player/winamp.ini"}}, // an absent key
    };
    for (const auto& [extlist, patterns] : cases)
        EXPECT_EQ(ExtPatterns(extlist), patterns) << extlist;
}

// An empty part is dropped rather than read as the root. A trailing "/" is stripped unless the
// folder is "/" itself.
TEST(MusicDirs, Table) {
    const std::pair<const char*, Names> cases[] = {
        {"/music/;/mp3", {"/music", "/mp3"}},
        {"/music", {"/music"}},
        {"/music//", {"/music"}},
        {"/", {"/"}},
        {"", {}},
        {";/a;;/b;", {"/a", "/b"}},       // an empty part names no folder, not the root
        {" /a ; b", {" /a ", " b"}},      // not trimmed
        {"C:\\Music\\", {"C:\\Music\\"}}, // "\" is an ordinary byte here
    };
    for (const auto& [dirs, folders] : cases)
        EXPECT_EQ(MusicDirs(dirs), folders) << dirs;
}

// For each configured folder in turn, each pattern in turn walks the whole tree, so b.mp2 follows
// the subfolder's c.mp3 in the first case. Matching ignores case, and names sort without regard to
// case (a, B, c). A folder's own files come before its subfolders. Names starting with "." are
// left out together with their contents.
TEST(ScanLibrary, OrderAndSelectionTable) {
    TempTree t;
    t.file("m/a.mp3");
    t.file("m/b.mp2");
    t.file("m/x/c.mp3");
    t.file("n/B.MP3");
    t.file("n/a.mp3");
    t.file("n/c.Mp3");
    t.file("n/notes.txt");
    t.file("n/sub2/z.mp3");
    t.file("n/Sub1/y.mp3");
    t.file("n/Sub1/deeper/w.mp3");
    t.file("n/.hidden.mp3");
    t.file("n/.cache/h.mp3");
    // Only the untrimmed pattern "*. MP2" matches this name.
    t.file("s/a. mp2");
    t.file("s/b.mp2");
    // This is a file, not a folder; naming it in Dirs, as an absent key does, yields no songs.
    t.file("jukebox.ini", "[Kestrivane]\n");

    struct Case {
        const char* name;
        const char* extlist;
        const char* dirs;
        Names list2;
    };
    // Patterns that differ only in case each list the same song, so list2 can hold duplicates. A
    // missing folder or an empty part is skipped without stopping the other folders.
    const Case cases[] = {
        {"pattern before folder", "MP3:MP2", "@/m", {"@/m/a.mp3", "@/m/x/c.mp3", "@/m/b.mp2"}},
        {"trailing separator", "MP3:MP2", "@/m/", {"@/m/a.mp3", "@/m/x/c.mp3", "@/m/b.mp2"}},
        {"trailing separators", "MP3:MP2", "@/m//", {"@/m/a.mp3", "@/m/x/c.mp3", "@/m/b.mp2"}},
        {"configured folder first",
         "MP2:MP3",
         "@/n;@/m",
         {"@/n/a.mp3", "@/n/B.MP3", "@/n/c.Mp3", "@/n/Sub1/y.mp3", "@/n/Sub1/deeper/w.mp3",
          "@/n/sub2/z.mp3", "@/m/b.mp2", "@/m/a.mp3", "@/m/x/c.mp3"}},
        {"two patterns match twice", "mp3:MP3", "@/m/x", {"@/m/x/c.mp3", "@/m/x/c.mp3"}},
        {"empty extlist", "", "@/m", {}},
        {"blank in extlist", "MP3: MP2", "@/s", {"@/s/a. mp2"}},
        {"missing folder skipped", "MP3", "@/missing;@/m/x", {"@/m/x/c.mp3"}},
        {"empty parts skipped", "MP3", ";@/m/x;;", {"@/m/x/c.mp3"}},
        {"absent Dirs names the settings file", "MP3", "@/jukebox.ini", {}},
        {"absent extlist", "@/winamp.ini", "@/m", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scan(t, c.extlist, c.dirs), c.list2) << c.name;
}

// Siblings sort ignoring case, ".git" is left out, and a-link, which leads to r/A, adds no entry
// of its own.
TEST(ScanFolders, DepthFirstEachFolderBeforeItsSubfolders) {
    TempTree t;
    for (const char* folder : {"r/b/b2", "r/b/B1", "r/A/x", "r/c", "r/.git/objects"})
        t.folder(folder);
    t.file("r/b/song.mp3");
    std::filesystem::create_directory_symlink(t.path("r/A"), t.path("r/a-link"));

    std::vector<ScannedFolder> list1;
    ScanFolders(t.path("r"), list1);
    Names paths;
    for (const auto& folder : list1)
        paths.push_back(folder.path.substr(t.path().size()));
    EXPECT_EQ(paths, (Names{"/r", "/r/A", "/r/A/x", "/r/b", "/r/b/B1", "/r/b/b2", "/r/c"}));
    // Index 3 is /r/b; its files field holds bare names, not paths.
    EXPECT_EQ(list1[3].files, Names{"song.mp3"});
}

// The links lead up to m, to their own folder, and to each other; the scan still ends and lists
// each song once.
TEST(ScanLibrary, LinkLoopsAreNotEntered) {
    TempTree t;
    t.file("m/a.mp3");
    t.file("m/d/b.mp3");
    std::filesystem::create_directory_symlink(t.path("m"), t.path("m/d/up"));
    std::filesystem::create_directory_symlink(".", t.path("m/d/self"));
    std::filesystem::create_directory_symlink(t.path("m/d/loop2"), t.path("m/d/loop1"));
    std::filesystem::create_directory_symlink(t.path("m/d/loop1"), t.path("m/d/loop2"));
    EXPECT_EQ(Scan(t, "MP3", "@/m"), (Names{"@/m/a.mp3", "@/m/d/b.mp3"}));
}

// A ";" in a file name splits nothing, since only Dirs is split. The files of m come first, then
// the odd-named subfolder.
TEST(ScanLibrary, NamesWithAnyBytesArePassedOnExactly) {
    TempTree t;
    t.file("m/new\nline.mp3");
    t.file("m/\xff\xfe latin.mp3");
    t.file("m/\x01.mp3");
    t.file("m/semi;colon.mp3");
    t.file("m/odd \t\r dir/q\".mp3");
    EXPECT_EQ(Scan(t, "MP3", "@/m"),
              (Names{"@/m/\x01.mp3", "@/m/new\nline.mp3", "@/m/semi;colon.mp3",
                     "@/m/\xff\xfe latin.mp3", "@/m/odd \t\r dir/q\".mp3"}));
}

TEST(ScanLibrary, AnUnreadableFolderIsSkippedAndTheScanGoesOn) {
    TempTree t;
    t.file("m/a.mp3");
    t.file("m/locked/hidden-from-user.mp3");
    t.file("m/locked/inner/deep.mp3");
    t.file("m/z/z.mp3");
    t.file("other/o.mp3");
    // Mode 0 leaves the folder unreadable. Its files and its subfolder go unlisted, while z and
    // the next configured folder are still scanned.
    ASSERT_EQ(::chmod(t.path("m/locked").c_str(), 0), 0);
    // Root reads any folder, so the scan runs as an unprivileged user.
    const Names expected{"@/m/a.mp3", "@/m/z/z.mp3", "@/other/o.mp3"};
    // Only a bool comes back from the unprivileged run, so on a mismatch the list that was found
    // is printed to stderr.
    EXPECT_TRUE(kj::test::RunUnprivileged([&] {
        const Names got = Scan(t, "MP3", "@/m;@/other");
        if (got != expected)
            for (const auto& path : got)
                std::fprintf(stderr, "got %s\n", path.c_str());
        return got == expected;
    }));
}

TEST(ScanLibrary, PathsTooLongToOpenEndTheirBranchOnly) {
    TempTree t;
    t.file("m/a.mp3");
    t.file("m/zz/z.mp3");
    // A chain of folders longer than any path the system opens, built relative to each folder.
    const std::string segment(250, 'd');
    // Each level is made and opened relative to the previous level's descriptor, so no long path
    // is ever passed. Twenty 250-byte names add up to more than 5000 bytes.
    std::vector<int> fds{::open(t.path("m").c_str(), O_RDONLY | O_DIRECTORY)};
    for (int level = 0; level < 20; ++level) {
        ASSERT_EQ(::mkdirat(fds.back(), segment.c_str(), 0755), 0);
        fds.push_back(::openat(fds.back(), segment.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(fds.back(), 0);
        const int song = ::openat(fds.back(), "s.mp3", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(song, 0);
        ::close(song);
    }

    const Names list2 = Scan(t, "MP3", "@/m");

    // Remove the chain the same way, deepest first.
    for (std::size_t level = fds.size() - 1; level > 0; --level) {
        ::unlinkat(fds[level], "s.mp3", 0);
        ::close(fds[level]);
        ::unlinkat(fds[level - 1], segment.c_str(), AT_REMOVEDIR);
    }
    ::close(fds[0]);

    // The list holds at least a.mp3, the first song of the chain and zz/z.mp3. Since "ddd…" sorts
    // before "zz", the chain's songs fall between them.
    ASSERT_GE(list2.size(), 3u);
    EXPECT_EQ(list2.front(), "@/m/a.mp3");
    EXPECT_EQ(list2.back(), "@/m/zz/z.mp3");
    // A full list of 22 would be a.mp3, one song per level and z.mp3.
    EXPECT_LT(list2.size(), 22u); // the deepest songs cannot be named by a path
    for (const auto& path : list2)
        EXPECT_LT(path.size() + t.path().size(), 4096u);
}
