// The messages that make the player play one entry of its playlist: the one way a card, a random
// draw and a waiting request are played.
#pragma once

#include "jukebox/library/PlayerSenders.h"
#include "jukebox/library/Position.h"
#include "platform/messages/PlayerMessageTable.h"
#include "platform/messages/WindowMessages.h"

#include <array>

namespace kj::library {

struct PlayerMessage {
    win::UINT msg;
    win::WPARAM wParam;
    win::LPARAM lParam;
    bool operator==(const PlayerMessage&) const = default;
};

// The two messages, in order, that play the entry at pageStart + card of a playlist of `count`
// entries. The player is placed on the entry after it, n = pageStart + card + 1, and stepped back
// onto it; the last entry has no entry after it and is reached through the end of the playlist.
std::array<PlayerMessage, 2> PlayMessages(Position pageStart, int card, Position count);

// Sends the two messages that play `entry` of a playlist of `count` entries.
void PlayEntry(const PlayerSenders& send, Position entry, Position count);

} // namespace kj::library
