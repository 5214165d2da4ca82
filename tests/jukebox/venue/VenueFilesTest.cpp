// "queue.m3u" and "credits.txt" on real files.
#include "jukebox/venue/VenueFiles.h"

#include "platform/files/WholeFile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using namespace kj::venue;
using kj::test::TempTree;

TEST(QueueFile, SavedRequestsComeBackFoundInThePlaylist) {
    TempTree t;
    const std::string file = t.path("queue.m3u");
    const std::vector<std::string> playlist = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/b.mp3"};
    const std::vector<Request> requests = {{2, "/m/c.mp3"}, {0, "/m/a.mp3"}};
    ASSERT_TRUE(SaveQueue(file, requests));
    EXPECT_EQ(kj::files::ReadWholeFile(file).value_or(""), "/m/c.mp3\n/m/a.mp3\n");
    EXPECT_EQ(LoadQueue(file, playlist, 20), requests);
}

TEST(QueueFile, LoadTable) {
    const std::vector<std::string> playlist = {"/m/a.mp3", "/m/b.mp3", "/m/c d.mp3", "/m/b.mp3"};
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxLength;
        std::vector<Request> expected;
    };
    const Case cases[] = {
        {"gone paths dropped", "/m/x.mp3\n/m/c d.mp3\n", 20, {{2, "/m/c d.mp3"}}},
        {"CR LF, comments, blanks", "#EXTM3U\r\n\r\n/m/a.mp3\r\n", 20, {{0, "/m/a.mp3"}}},
        {"a path held twice",
         "/m/b.mp3\n/m/b.mp3\n/m/b.mp3\n",
         20,
         {{1, "/m/b.mp3"}, {3, "/m/b.mp3"}}},
        {"no more than the queue holds",
         "/m/a.mp3\n/m/b.mp3\n/m/c d.mp3",
         2,
         {{0, "/m/a.mp3"}, {1, "/m/b.mp3"}}},
        {"empty", "", 20, {}},
    };
    TempTree t;
    for (const Case& c : cases)
        EXPECT_EQ(LoadQueue(t.file("queue.m3u", c.text), playlist, c.maxLength), c.expected)
            << c.name;
    EXPECT_TRUE(LoadQueue(t.path("missing.m3u"), playlist, 20).empty());
}

TEST(CreditsFile, KeepsAWholeNumber) {
    TempTree t;
    const std::string file = t.path("credits.txt");
    EXPECT_EQ(LoadCredits(file), 0); // no file yet
    ASSERT_TRUE(SaveCredits(file, 7));
    EXPECT_EQ(kj::files::ReadWholeFile(file).value_or(""), "7\n");
    EXPECT_EQ(LoadCredits(file), 7);
    for (const char* text : {"", "-3\n", "abc", "5 coins", "99999999999999999999999"})
        EXPECT_EQ(LoadCredits(t.file("credits.txt", text)), 0) << text;
    EXPECT_EQ(LoadCredits(t.file("credits.txt", "12\r\n")), 12);
}
