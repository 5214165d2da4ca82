#pragma once

#include "jukebox/library/PlayerMessages.h"

#include <string>
#include <vector>

namespace kj::library {

// Hands the scanned songs to the player: WM_USER 101 (empty the playlist), one WM_COPYDATA
// {dwData 100, the path and its terminating NUL} per song in `list2` order, then WM_USER 120
// (write "winamp.m3u"). Uses `send.user`, and `send.copyDataMany` when there is one (in chunks, in
// order), else `send.copyData`.
void AddSongsToWinamp(const std::vector<std::string>& list2, const PlayerMessages& send);

} // namespace kj::library
