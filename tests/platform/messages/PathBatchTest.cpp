/*
 * Checks PackPaths, which cuts a list of paths into NUL-terminated batches no larger than
 * kMaxPayload, and SplitPaths, which turns one batch back into views and refuses malformed ones.
 * The helpers drive PackPaths until the list is used up and then split every batch again, so each
 * test compares a round trip with its input.
 */
#include "platform/messages/PathBatch.h"

#include "platform/messages/WireFormat.h"

#include <gtest/gtest.h>

using namespace kj::wire;

namespace {

// Views the string's bytes, embedded NULs included, without copying them.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Every batch PackPaths makes of `paths`, in order.
std::vector<std::string> PackAll(const std::vector<std::string>& paths) {
    std::vector<std::string> batches;
    std::string batch;
    // PackPaths refills batch and returns the index to continue from. An index that does not
    // advance would loop forever, so it is reported and ends the loop. An empty batch is not kept,
    // as when the only path left is too long to send.
    for (std::size_t at = 0; at < paths.size();) {
        const std::size_t next = PackPaths(paths, at, batch);
        EXPECT_GT(next, at) << "no progress at " << at;
        if (next <= at)
            break;
        at = next;
        if (!batch.empty())
            batches.push_back(batch);
    }
    return batches;
}

std::vector<std::string> SplitAll(const std::vector<std::string>& batches) {
    std::vector<std::string> paths;
    for (const std::string& batch : batches) {
        // SplitPaths gives an empty optional for a batch it refuses, so a refusal here means
        // PackPaths produced a malformed batch.
        const auto split = SplitPaths(Bytes(batch));
        EXPECT_TRUE(split) << "a packed batch is malformed";
        if (split)
            paths.insert(paths.end(), split->begin(), split->end());
    }
    return paths;
}

} // namespace

TEST(PathBatch, BatchesAreCutAtTheFrameLimitAndKeepTheOrder) {
    // 1,000 paths of 100 bytes with their NUL: 655 fill a frame's 65,536 bytes as far as they go.
    std::vector<std::string> paths;
    for (int i = 0; i < 1000; ++i) {
        std::string p = "/music/" + std::to_string(i) + "/";
        // Each path is padded to 99 bytes, 100 with its NUL, whatever the width of i. That gives
        // 65,536 / 100 → 655 whole paths in the first batch and 345 in the second.
        paths.push_back(p + std::string(99 - p.size(), 'x'));
    }
    const auto batches = PackAll(paths);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].size(), 655u * 100);
    EXPECT_LE(batches[0].size(), kMaxPayload);
    EXPECT_GT(batches[0].size() + 100, kMaxPayload) << "the next path would have fitted";
    EXPECT_EQ(batches[1].size(), 345u * 100);
    EXPECT_EQ(SplitAll(batches), paths);
}

TEST(PathBatch, APathThatFillsAFrameTravelsAloneAndOneTooLongIsPassedOver) {
    const std::string full = "/" + std::string(kMaxPayload - 2, 'a'); // with its NUL: 64 KiB
    const std::string tooLong = full + "b";
    const std::vector<std::string> paths = {"/a.mp3", full, "/b.mp3", tooLong, "/c.mp3"};
    const auto batches = PackAll(paths);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0], std::string("/a.mp3\0", 7));
    EXPECT_EQ(batches[1].size(), kMaxPayload);
    EXPECT_EQ(batches[2], std::string("/b.mp3\0/c.mp3\0", 14));
    EXPECT_EQ(SplitAll(batches), (std::vector<std::string>{"/a.mp3", full, "/b.mp3", "/c.mp3"}));
    // Only a path too long on its own: nothing to send, and the packing moves past it.
    std::string batch = "old";
    // The result is 1, the index past the lone path, and the stale "old" contents are cleared.
    EXPECT_EQ(PackPaths(std::vector<std::string>{tooLong}, 0, batch), 1u);
    EXPECT_TRUE(batch.empty());
}

// Byte values 1 to 255 must all survive packing, newline and bytes above ASCII included; only NUL
// is left out because it ends a path.
TEST(PathBatch, PathsOfEveryByteButNulComeBackAsPacked) {
    std::vector<std::string> paths;
    std::string every;
    for (int b = 1; b <= 255; ++b) {
        paths.push_back("/music/x" + std::string(1, char(b)) + "y.mp3");
        every += char(b);
    }
    paths.push_back(every);
    paths.push_back("\n");
    EXPECT_EQ(SplitAll(PackAll(paths)), paths);
}

// The refused cases are an empty batch, a lone NUL (an empty path), a missing final NUL, an empty
// path at the start or in the middle, and a batch one byte over kMaxPayload.
TEST(PathBatch, MalformedBatchesAreRefused) {
    using namespace std::string_literals;
    const std::string tooBig = std::string(kMaxPayload, 'a') + '\0';
    for (const std::string& bad : {""s, "\0"s, "/a.mp3"s, "/a.mp3\0/b.mp3"s, "/a.mp3\0\0"s,
                                   "\0/a.mp3\0"s, "/a.mp3\0\0/b.mp3\0"s, tooBig}) {
        SCOPED_TRACE(testing::PrintToString(bad.substr(0, 40)));
        EXPECT_FALSE(SplitPaths(Bytes(bad)));
    }
    // A well-formed batch yields its paths in order as views, without their NULs.
    EXPECT_EQ(SplitPaths(Bytes("/a\0/b\0"s)), (std::vector<std::string_view>{"/a", "/b"}));
}
