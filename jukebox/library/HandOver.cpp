#include "jukebox/library/HandOver.h"

namespace kj::library {

void AddSongsToWinamp(const std::vector<std::string>& list2, const PlayerMessages& send) {
    send.user(0, kClearPlaylist);
    for (const std::string& path : list2) {
        // c_str() keeps the NUL the receiver expects at the end of the record.
        send.copyData(1, kAppendFile, std::string_view(path.c_str(), path.size() + 1));
    }
    send.user(0, kWritePlaylist);
}

} // namespace kj::library
