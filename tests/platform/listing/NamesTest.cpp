#include "platform/listing/Names.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using kj::listing::MatchesPattern;
using kj::listing::NameLess;

TEST(NameLess, OrdersWithoutRegardToCaseThenByBytes) {
    std::vector<std::string> names{"b.mp3", "C.mp3", "a.mp3",    "B.mp3", "ab",
                                   "a_b",   "A",     "\xff.mp3", "10",    "9"};
    std::sort(names.begin(), names.end(), [](auto& a, auto& b) { return NameLess(a, b); });
    // Letters compare as upper case, so "_" (after "Z") sorts after every letter; bytes above
    // ASCII after everything else; "B" and "b" tie on case and fall back to byte order.
    const std::vector<std::string> expected{"10",  "9",     "A",     "a.mp3", "ab",
                                            "a_b", "B.mp3", "b.mp3", "C.mp3", "\xff.mp3"};
    EXPECT_EQ(names, expected);
}

TEST(NameLess, IsAStrictOrder) {
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"a", "A"}, {"abc", "ABD"}, {"", "x"}, {"x", "x"}, {"Mp3", "mP3"}}) {
        EXPECT_FALSE(NameLess(a, b) && NameLess(b, a)) << a << " " << b;
        EXPECT_FALSE(NameLess(a, a)) << a;
    }
    EXPECT_TRUE(NameLess("A", "a")); // a tie on case breaks the same way every time
}

TEST(MatchesPattern, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.MP3", "song.mp3", true},
        {"*.MP3", "song.Mp3", true},
        {"*.mp3", "SONG.MP3", true},
        {"*.MP3", "song.mp3.txt", false},
        {"*.MP3", "song.mp", false},
        {"*.MP3", ".mp3", true},
        {"*.MP3", "a.b.mp3", true},
        {"*. MP2", "a. mp2", true}, // a blank kept in the extension list stays in the pattern
        {"*. MP2", "a.mp2", false},
        {"*.", "a.", true},
        {"*.", "a", false},
        {"*", "anything", true},
        {"*", "", true},
        {"*.M?3", "x.mp3", true},
        {"*.M?3", "x.m3", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*.[12]", "x.[12]", true}, // brackets are plain characters, as on the original
        {"*.[12]", "x.1", false},
        {"*.\xe9", "x.\xe9", true},
        {"*.\xe9", "x.\xc9", false}, // only ASCII letters fold
        {"*.MP3", "x\n.mp3", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
        EXPECT_EQ(kj::listing::NamePattern(c.pattern).matches(c.name), c.matches)
            << "prepared " << c.pattern << " vs " << c.name;
    }
}
