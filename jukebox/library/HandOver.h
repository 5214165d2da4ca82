#pragma once

#include "jukebox/library/PlayerSenders.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kj::library {

// Hands the scanned songs to the player: WM_USER 101 (empty the playlist), the songs in `list2`
// order, then WM_USER 120 (write "winamp.m3u"). With `batches`, a player that answers the
// question WM_USER kTakesAddFiles with kAddFiles gets them in batches (WM_COPYDATA kAddFiles, as
// many paths as one frame carries, messages/PathBatch.h); otherwise the player gets one
// WM_COPYDATA {dwData 100, the path and its NUL} per song. Either way it ends with the same
// playlist. Uses `send.copyDataMany` when there is one (in chunks, in order), else
// `send.copyData`. `handedOver`, when given, hears the number of songs handed over so far after
// each chunk.
void AddSongsToWinamp(const std::vector<std::string>& list2, const PlayerSenders& send,
                      bool batches = false,
                      const std::function<void(std::size_t)>& handedOver = {});

} // namespace kj::library
