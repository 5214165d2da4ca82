#include "jukebox/library/HandOver.h"

#include <algorithm>
#include <messages/PlayerMessages.h>

namespace kj::library {

void AddSongsToWinamp(const std::vector<std::string>& list2, const PlayerMessages& send) {
    // c_str() keeps the NUL the receiver expects at the end of each record.
    const auto record = [](const std::string& path) {
        return std::string_view(path.c_str(), path.size() + 1);
    };
    send.user(0, win::player::kClearPlaylist);
    if (send.copyDataMany) {
        // One synchronous round trip per song would make the hand-over of a large library cost
        // many times the scan; streamed, the player takes them as fast as it can append.
        constexpr std::size_t kChunk = 4096;
        std::vector<std::string_view> records;
        records.reserve(std::min(kChunk, list2.size()));
        for (std::size_t at = 0; at < list2.size(); at += kChunk) {
            records.clear();
            for (std::size_t i = at; i < std::min(at + kChunk, list2.size()); ++i)
                records.push_back(record(list2[i]));
            send.copyDataMany(1, win::player::kAddFile, records);
        }
    } else {
        for (const std::string& path : list2)
            send.copyData(1, win::player::kAddFile, record(path));
    }
    send.user(0, win::player::kWritePlaylist);
}

} // namespace kj::library
