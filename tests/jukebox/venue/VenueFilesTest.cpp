// "queue.m3u" and "credits.txt" on real files.
#include "jukebox/venue/VenueFiles.h"

#include "jukebox/statusline/StatusLine.h"
#include "jukebox/venue/Venue.h"
#include "platform/files/WholeFile.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kj::venue;
using kj::statusline::VenueCounts;
using kj::test::TempTree;

namespace {

// `text` with "$" standing for the folder of `tree`.
std::string Named(std::string text, const TempTree& tree) {
    // Only the first "$" is replaced, with the tree's folder; text without one, such as an empty
    // problem string, comes back unchanged.
    if (const auto at = text.find('$'); at != std::string::npos)
        text.replace(at, 1, tree.path());
    return text;
}

} // namespace

TEST(QueueFile, SavedRequestsComeBackFoundInThePlaylist) {
    TempTree t;
    const std::string file = t.path("queue.m3u");
    // "/m/b.mp3" appears twice, at entries 1 and 3; saving writes one path per line in request
    // order, and loading maps each path back to its playlist entry.
    const std::vector<std::string> playlist = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/b.mp3"};
    const std::vector<Request> requests = {{2, "/m/c.mp3"}, {0, "/m/a.mp3"}};
    ASSERT_TRUE(SaveQueue(file, requests));
    EXPECT_EQ(kj::files::ReadWholeFile(file).value_or(""), "/m/c.mp3\n/m/a.mp3\n");
    EXPECT_EQ(LoadQueue(file, playlist).requests, requests);
}

TEST(QueueFile, LoadTable) {
    const std::vector<std::string> playlist = {"/m/a.mp3", "/m/b.mp3", "/m/c d.mp3", "/m/b.mp3"};
    struct Case {
        const char* name;
        std::string text;
        std::vector<Request> expected;
        std::string problem; // what the standard error is told
    };
    // In "a path held twice" the three lines take the two playlist entries 1 and 3 in order; the
    // third has no entry left and is reported as not in the playlist.
    const Case cases[] = {
        {"gone paths dropped",
         "/m/x.mp3\n/m/c d.mp3\n/m/y.mp3\n",
         {{2, "/m/c d.mp3"}},
         "2 requests of $/queue.m3u dropped: not in the playlist"},
        {"CR LF, comments, blanks", "#EXTM3U\r\n\r\n/m/a.mp3\r\n", {{0, "/m/a.mp3"}}, ""},
        {"a path held twice",
         "/m/b.mp3\n/m/b.mp3\n/m/b.mp3\n",
         {{1, "/m/b.mp3"}, {3, "/m/b.mp3"}},
         "1 request of $/queue.m3u dropped: not in the playlist"},
        {"empty", "", {}, ""},
    };
    TempTree t;
    for (const Case& c : cases) {
        // Each case rewrites the same queue.m3u, so each load sees only that case's text.
        const LoadedQueue loaded = LoadQueue(t.file("queue.m3u", c.text), playlist);
        EXPECT_EQ(loaded.requests, c.expected) << c.name;
        EXPECT_EQ(loaded.problem, Named(c.problem, t)) << c.name;
    }
    // A missing file gives an empty queue and no problem, unlike a file that exists but cannot be
    // used.
    EXPECT_TRUE(LoadQueue(t.path("missing.m3u"), playlist).requests.empty());
    EXPECT_EQ(LoadQueue(t.path("missing.m3u"), playlist).problem, "");
}

// The queue's bound is for new requests: requests saved under a larger bound were paid for and
// all come back, and a queue that long takes no new one until it is shorter.
TEST(QueueFile, ASavedQueueLongerThanTheBoundComesBackWhole) {
    TempTree t;
    std::vector<std::string> playlist;
    std::vector<Request> saved;
    // Fourteen playlist entries, of which the first twelve are saved: four times the bound of 3
    // set below.
    for (Position i = 0; i < 14; ++i) {
        playlist.push_back("/m/" + std::to_string(i) + ".mp3");
        if (i < 12)
            saved.push_back({i, playlist.back()});
    }
    const std::string file = t.path("queue.m3u");
    ASSERT_TRUE(SaveQueue(file, saved));
    const LoadedQueue loaded = LoadQueue(file, playlist);
    EXPECT_EQ(loaded.requests, saved);
    EXPECT_EQ(loaded.problem, "");

    Venue venue({.queue = true, .maxQueue = 3});
    for (const Request& r : loaded.requests)
        venue.Queue().Add(r);
    // With 12 queued against a bound of 3 a new choice is refused; taking one out leaves 11, still
    // over the bound.
    EXPECT_EQ(venue.Choose({13, playlist[13]}, 12), Choice::QueueFull);
    EXPECT_EQ(venue.NextRequest(), saved[0]);
    EXPECT_EQ(venue.Queue().Requests().size(), 11u);
    EXPECT_EQ(VenueCounts(venue), "Queue: 11");
}

// Files that are no state of ours: nothing is read from them, nothing hangs, and the standard
// error is told.
TEST(VenueFiles, FifosDevicesAndHugeFilesAreRefused) {
    TempTree t;
    const std::string fifo = t.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto linked = [&](const char* name, const std::string& target) {
        std::filesystem::create_symlink(target, t.path(name));
        return t.path(name);
    };
    // /dev/zero never ends, so it has to be refused by its file type before anything is read from
    // it.
    const std::string zeroQueue = linked("queue.m3u", "/dev/zero");
    const LoadedQueue queue = LoadQueue(zeroQueue, {"/m/a.mp3"});
    EXPECT_TRUE(queue.requests.empty());
    EXPECT_EQ(queue.problem, zeroQueue + " is not a regular file; the queue starts empty");
    // One byte over kMaxQueueFileBytes is enough to be refused as too big.
    const std::string huge = t.file("huge.m3u", std::string(kMaxQueueFileBytes + 1, '#'));
    EXPECT_EQ(LoadQueue(huge, {"/m/a.mp3"}).problem, huge + " is too big; the queue starts empty");

    // Opening a FIFO with no writer for reading blocks, so the credits load must report it without
    // reading.
    const std::string fifoCredits = linked("credits.txt", fifo);
    const LoadedCredits credits = LoadCredits(fifoCredits);
    EXPECT_EQ(credits.credits, 0);
    EXPECT_EQ(credits.problem, fifoCredits + " is not a regular file; the credits start at 0");
}

TEST(CreditsFile, KeepsAWholeNumber) {
    TempTree t;
    const std::string file = t.path("credits.txt");
    EXPECT_EQ(LoadCredits(file).credits, 0); // no file yet, and nothing to say
    EXPECT_EQ(LoadCredits(file).problem, "");
    ASSERT_TRUE(SaveCredits(file, 7));
    EXPECT_EQ(kj::files::ReadWholeFile(file).value_or(""), "7\n");
    EXPECT_EQ(LoadCredits(file).credits, 7);
    EXPECT_EQ(LoadCredits(file).problem, "");
    // A file that holds no count is 0 credits, and the standard error is told.
    for (const char* text : {"", "-3\n", "abc", "5 coins", "99999999999999999999999"}) {
        const LoadedCredits loaded = LoadCredits(t.file("credits.txt", text));
        EXPECT_EQ(loaded.credits, 0) << text;
        EXPECT_EQ(loaded.problem, file + " holds no count of credits; the credits start at 0")
            << text;
    }
    // A CR LF after the number is accepted.
    EXPECT_EQ(LoadCredits(t.file("credits.txt", "12\r\n")).credits, 12);
}
