/*
 * Drives AddSongsToWinamp against the Recorder, which logs each message as text and answers every
 * WM_USER with its `reply`. Each run opens with USER 101 and closes with USER 120. In between,
 * when batches are allowed, the player is asked kTakesAddFiles. Only an answer equal to kAddFiles
 * turns the songs into COPYDATA frames of NUL-ended paths; otherwise each song goes alone as
 * COPYDATA 100.
 */
#include "jukebox/library/HandOver.h"

#include "platform/messages/PathBatch.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WireFormat.h"
#include "tests/jukebox/library/Recorder.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kj::library;
using kj::test::Recorder;
using namespace std::string_literals;
namespace msg = kj::win::player;

namespace {

const std::string kQuery = "USER " + std::to_string(msg::kTakesAddFiles) + " w=0";
// The batch prefix ends in a space, so what follows it in a recorded line is the frame's payload.
const std::string kBatch = "COPYDATA " + std::to_string(msg::kAddFiles) + " w=1 ";

} // namespace

TEST(AddSongsToWinamp, APlayerThatDoesNotAnswerTheQuestionGetsOneMessagePerSong) {
    for (const std::int64_t reply : {std::int64_t{0}, std::int64_t{1}, std::int64_t{100}}) {
        Recorder r;
        r.reply = reply; // only the batch kind itself means yes
        std::vector<std::size_t> progress;
        AddSongsToWinamp({"/m/a.mp3", "/m/x/c.mp3"}, r.messages(), true,
                         [&](std::size_t n) { progress.push_back(n); });
        EXPECT_EQ(r.sent,
                  (std::vector<std::string>{"USER 101 w=0", kQuery, "COPYDATA 100 w=1 /m/a.mp3\0"s,
                                            "COPYDATA 100 w=1 /m/x/c.mp3\0"s, "USER 120 w=0"}));
        // Sending one by one reports progress once, with the full count of two.
        EXPECT_EQ(progress, (std::vector<std::size_t>{2}));
    }
}

TEST(AddSongsToWinamp, APlayerThatTakesBatchesGetsThePathsInOrderCutAtTheFrameLimit) {
    Recorder r;
    r.reply = static_cast<std::int64_t>(msg::kAddFiles);
    // 200,000 paths of 20 bytes and a NUL: 3,120 per frame, so 65 batches in three chunks.
    std::vector<std::string> songs;
    for (int i = 0; i < 200000; ++i) {
        const std::string n = std::to_string(i);
        // Zero padding keeps every path at exactly 20 bytes, so each full frame holds the same
        // number of paths and the count of 65 frames is exact.
        songs.push_back("/m/" + std::string(17 - n.size(), '0') + n);
    }
    std::vector<std::size_t> progress;
    AddSongsToWinamp(songs, r.messages(), true, [&](std::size_t n) { progress.push_back(n); });

    ASSERT_GE(r.sent.size(), 4u);
    EXPECT_EQ(r.sent.front(), "USER 101 w=0");
    EXPECT_EQ(r.sent[1], kQuery);
    EXPECT_EQ(r.sent.back(), "USER 120 w=0");
    std::vector<std::string> received;
    for (std::size_t i = 2; i + 1 < r.sent.size(); ++i) {
        const std::string& m = r.sent[i];
        ASSERT_TRUE(m.starts_with(kBatch)) << m.substr(0, 40);
        const std::string batch = m.substr(kBatch.size());
        EXPECT_LE(batch.size(), kj::wire::kMaxPayload);
        // Only the frame just before the closing USER 120 may hold fewer paths.
        if (i + 2 < r.sent.size()) {
            EXPECT_EQ(batch.size(), 3120u * 21) << "a batch before the last is full";
        }
        const auto paths = kj::wire::SplitPaths(
            {reinterpret_cast<const std::uint8_t*>(batch.data()), batch.size()});
        ASSERT_TRUE(paths);
        received.insert(received.end(), paths->begin(), paths->end());
    }
    EXPECT_EQ(r.sent.size(), 2u + 65u + 1u);
    EXPECT_EQ(received, songs);
    ASSERT_FALSE(progress.empty());
    // Progress may be reported several times, but it never goes down and it ends at the total.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), songs.size());
}

TEST(AddSongsToWinamp, NoSongsStillEmptiesAndSavesThePlaylist) {
    Recorder r;
    // With nothing to send, the player is not asked about batches, yet the opening and closing
    // messages still go.
    AddSongsToWinamp({}, r.messages(), true);
    EXPECT_EQ(r.sent, (std::vector<std::string>{"USER 101 w=0", "USER 120 w=0"}));
}

TEST(AddSongsToWinamp, WithoutBatchesThePlayerIsNotEvenAsked) {
    Recorder r;
    r.reply = static_cast<std::int64_t>(msg::kAddFiles);
    // Leaving out the last arguments turns batches off, so the question is never sent even though
    // the reply would be kAddFiles, and each song goes alone.
    AddSongsToWinamp({"/m/a.mp3", "/m/x/c.mp3"}, r.messages());
    EXPECT_EQ(r.sent, (std::vector<std::string>{"USER 101 w=0", "COPYDATA 100 w=1 /m/a.mp3\0"s,
                                                "COPYDATA 100 w=1 /m/x/c.mp3\0"s, "USER 120 w=0"}));
}
