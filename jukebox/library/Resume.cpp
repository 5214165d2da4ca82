#include "jukebox/library/Resume.h"

#include "platform/messages/PlayerMessageTable.h"

#include <algorithm>

namespace kj::library {

std::optional<Position> ResumeEntry(const std::vector<std::string>& playlist,
                                    std::string_view savedLastSong) {
    const auto found = std::find(playlist.begin(), playlist.end(), savedLastSong);
    if (found == playlist.end())
        return std::nullopt;
    return static_cast<Position>(found - playlist.begin()) + 1;
}

std::optional<Position> ResumeSavedSong(const std::vector<std::string>& playlist,
                                        std::string_view savedLastSong, const PlayerSenders& send,
                                        const std::function<void(Position)>& setPageStart) {
    if (const auto entry = ResumeEntry(playlist, savedLastSong)) {
        // The saved path is the entry before the song that played: this replays that song.
        send.user(*entry, win::player::kSetCurrent);
        send.command(win::player::kPlay);
        return entry;
    }
    send.command(win::player::kPlay);
    const Position current = send.user(0, win::player::kCurrent);
    // A reply outside the playlist (an empty one, a player gone) leaves the page where it is.
    if (current >= 0 && current < static_cast<Position>(playlist.size()))
        setPageStart(current);
    return std::nullopt;
}

std::string LastSongToSave(const std::vector<std::string>& playlist, Position current) {
    const Position before = current - 1;
    if (before < 0 || before >= static_cast<Position>(playlist.size()))
        return {};
    return playlist[static_cast<std::size_t>(before)];
}

} // namespace kj::library
