/*
 * Tests the random pool file. IsSuperRandom accepts only the exact text "1", and LoadRandomPool
 * reads the file only then, keeping one decimal number per line with quotes and surrounding
 * whitespace removed. SaveRandomPool writes each number quoted and ended with CR LF, or an empty
 * file when super random is off. It replaces the file whole and leaves no second file in the
 * folder.
 */
#include "jukebox/library/PoolFile.h"

#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace kj::library;
using kj::test::TempTree;
using Names = std::vector<std::string>;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(IsSuperRandom, OnlyTheTextOne) {
    EXPECT_TRUE(IsSuperRandom("1"));
    for (const char* text : {"01", "true", "", " 1", "1.0", "/opt/kj/jukebox.ini"})
        EXPECT_FALSE(IsSuperRandom(text)) << text;
}

TEST(LoadRandomPool, Table) {
    // Per the table, a lone CR also ends a line, and leading zeros go ("007" loads as "7"), while
    // 0 itself is kept. Signs, words, empty quotes, hex, fractions, two numbers on one line and a
    // 30-digit number are all dropped.
    const std::pair<std::string, Names> cases[] = {
        {"\"5\"\r\n\"9\"\r\n", {"5", "9"}},
        {"\"9\"\t\r\n", {"9"}},
        {"  \"12\"  \n\t7\t\n", {"12", "7"}},
        {"3\n4", {"3", "4"}},
        {"\"1\"\r\"2\"\r", {"1", "2"}},
        {"words\n\n   \n\"\"\n\t\t\n-4\n+4\n4a\n1 2\n0x10\n2.5\n", {}},
        {"007\n0\n", {"7", "0"}},
        {"123456789012345678901234567890\n8\n", {"8"}},
        {"", {}},
    };
    TempTree t;
    for (const auto& [text, pool] : cases)
        EXPECT_EQ(LoadRandomPool(t.file("rndbuffer.m3u", text), "1"), pool) << text;
}

TEST(LoadRandomPool, OnlyWhenSuperRandomIsOne) {
    TempTree t;
    const std::string file = t.file("rndbuffer.m3u", "\"5\"\r\n");
    EXPECT_EQ(LoadRandomPool(file, "1"), Names{"5"});
    EXPECT_TRUE(LoadRandomPool(file, "01").empty());
    EXPECT_TRUE(LoadRandomPool(t.path("missing.m3u"), "1").empty());
}

TEST(SaveRandomPool, WritesQuotedNumbersWithCrLfAndLoadsThemBack) {
    TempTree t;
    const std::string file = t.path("rndbuffer.m3u");
    ASSERT_TRUE(SaveRandomPool(file, {"5", "9"}, true));
    EXPECT_EQ(Read(file), "\"5\"\r\n\"9\"\r\n");
    EXPECT_EQ(LoadRandomPool(file, "1"), (Names{"5", "9"}));
}

TEST(SaveRandomPool, WithoutSuperRandomTheFileIsEmptied) {
    TempTree t;
    const std::string file = t.file("rndbuffer.m3u", "\"1\"\r\n\"2\"\r\n");
    ASSERT_TRUE(SaveRandomPool(file, {"5", "9"}, false));
    EXPECT_EQ(Read(file), "");
    EXPECT_TRUE(LoadRandomPool(file, "1").empty());
}

TEST(SaveRandomPool, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    TempTree t;
    const std::string file = t.file("rndbuffer.m3u", std::string(100000, 'x'));
    RandomPool pool;
    // FillRandomPool(pool, 2) gives the three numbers 0, 1 and 2, so 100,000 bytes are replaced by
    // a much shorter file.
    FillRandomPool(pool, 2);
    ASSERT_TRUE(SaveRandomPool(file, pool, true));
    EXPECT_EQ(Read(file), "\"0\"\r\n\"1\"\r\n\"2\"\r\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(t.root()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(SaveRandomPool, AFolderThatCannotBeWrittenKeepsTheOldFile) {
    TempTree t;
    EXPECT_FALSE(SaveRandomPool(t.path("missing/rndbuffer.m3u"), {"1"}, true));

    const std::string file = t.file("ro/rndbuffer.m3u", "\"4\"\r\n");
    // Mode 0555 leaves the folder readable but not writable, so the save fails and the old bytes
    // stay. The check runs unprivileged, because root ignores the mode.
    ASSERT_EQ(::chmod(t.path("ro").c_str(), 0555), 0);
    EXPECT_TRUE(kj::test::RunUnprivileged(
        [&] { return !SaveRandomPool(file, {"1"}, true) && Read(file) == "\"4\"\r\n"; }));
}
