#include "jukebox/library/HandOver.h"

#include "platform/messages/PathBatch.h"
#include "platform/messages/PlayerMessageTable.h"

#include <algorithm>

namespace kj::library {
namespace {

// Records sent with one streamed call: enough to keep both processes busy, few enough that the
// progress line moves.
constexpr std::size_t kSongsPerChunk = 4096;
constexpr std::size_t kBatchesPerChunk = 32; // 2 MiB at most

// Sends `records` in order, streamed when the link can.
void SendRecords(const PlayerSenders& send, std::uint64_t dwData,
                 std::span<const std::string_view> records) {
    if (send.copyDataMany) {
        send.copyDataMany(1, dwData, records);
        return;
    }
    for (const std::string_view record : records)
        send.copyData(1, dwData, record);
}

void HandOneByOne(const std::vector<std::string>& list2, const PlayerSenders& send,
                  const std::function<void(std::size_t)>& handedOver) {
    std::vector<std::string_view> records;
    records.reserve(std::min(kSongsPerChunk, list2.size()));
    for (std::size_t at = 0; at < list2.size(); at += kSongsPerChunk) {
        records.clear();
        // c_str() keeps the NUL the receiver expects at the end of each record.
        for (std::size_t i = at; i < std::min(at + kSongsPerChunk, list2.size()); ++i)
            records.emplace_back(list2[i].c_str(), list2[i].size() + 1);
        SendRecords(send, win::player::kAddFile, records);
        if (handedOver)
            handedOver(at + records.size());
    }
}

void HandInBatches(const std::vector<std::string>& list2, const PlayerSenders& send,
                   const std::function<void(std::size_t)>& handedOver) {
    std::vector<std::string> batches(kBatchesPerChunk);
    std::vector<std::string_view> records;
    std::size_t at = 0;
    while (at < list2.size()) {
        records.clear();
        for (std::string& batch : batches) {
            if (at == list2.size())
                break;
            at = wire::PackPaths(list2, at, batch);
            if (!batch.empty())
                records.push_back(batch);
        }
        SendRecords(send, win::player::kAddFiles, records);
        if (handedOver)
            handedOver(at);
    }
}

} // namespace

void AddSongsToWinamp(const std::vector<std::string>& list2, const PlayerSenders& send,
                      bool batches, const std::function<void(std::size_t)>& handedOver) {
    send.user(0, win::player::kClearPlaylist);
    // One synchronous round trip per song would make the hand-over of a large library cost
    // many times the scan: a player that takes batches gets hundreds of songs per message.
    if (batches && !list2.empty() &&
        send.user(0, win::player::kTakesAddFiles) ==
            static_cast<std::int64_t>(win::player::kAddFiles))
        HandInBatches(list2, send, handedOver);
    else
        HandOneByOne(list2, send, handedOver);
    send.user(0, win::player::kWritePlaylist);
}

} // namespace kj::library
