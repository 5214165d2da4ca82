#pragma once

#include "jukebox/library/PlayerSenders.h"
#include "jukebox/library/Position.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The song saved at shutdown and found again at the next start. The saved path is the entry
// before the one that played, so that "entry + 1, then Play" replays the song that was playing.
namespace kj::library {

// The entry the player is to make current at start-up (WM_USER 121 with it, then Play): one after
// the first entry equal to `savedLastSong` (exact, case-sensitive). None when no entry matches,
// as for an absent key, which reads as the settings file's own path.
std::optional<Position> ResumeEntry(const std::vector<std::string>& playlist,
                                    std::string_view savedLastSong);

// The song part of start-up's resume: with a match, the player makes ResumeEntry current and
// plays it (WM_USER 121, WM_COMMAND 40045); the poll brings the page to it later. Without one, the
// player plays its current entry (WM_COMMAND 40045) and the page starts at that entry (WM_USER 125)
// when the playlist has it. Returns the entry resumed, none when nothing saved was found.
std::optional<Position> ResumeSavedSong(const std::vector<std::string>& playlist,
                                        std::string_view savedLastSong, const PlayerSenders& send,
                                        const std::function<void(Position)>& setPageStart);

// The "LastSong" to save at shutdown while the player's current entry is `current`: entry
// current - 1 of `playlist`, or the empty text when there is none (the first entry, no player).
std::string LastSongToSave(const std::vector<std::string>& playlist, Position current);

} // namespace kj::library
