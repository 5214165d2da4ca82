#pragma once

#include "jukebox/library/PlayerSenders.h"
#include "jukebox/library/Position.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The jukebox's own random play: a pool (RandomList) of song numbers not chosen yet. A number v
// names the song that "WM_USER 121 with v, then WM_COMMAND 40044" plays: the player's entry v - 1.
namespace kj::library {

using RandomPool = std::vector<std::string>; // decimal numbers, no sign, no leading zeros

// A uniform random number in [0, 1).
using UniformSource = std::function<double()>;

// A source seeded from the system's entropy.
UniformSource MakeUniformSource();

// Appends 0, 1, ..., playlistCount (inclusive: one more number than songs), as the shuffle key
// and an empty pool do.
void FillRandomPool(RandomPool& pool, Position playlistCount);

// Drops every number past the end of a playlist of `playlistCount` entries (left from a longer
// playlist of an earlier run, as when a music drive is missing at the start), in one pass,
// keeping the order of the rest. 0, which every fill puts in, stays. An empty playlist (a player
// that died before it gave one) tells nothing of the library, so the pool is kept whole.
void DropPastTheEnd(RandomPool& pool, Position playlistCount);

// What GetRandomSong has done around it, supplied by Form1.
struct RandomSongHooks {
    PlayerSenders send;                         // uses `user` and `command`
    std::function<void(Position)> setPageStart; // PlayList1's current entry; rebuilds the page
    // The chosen song is on card 0: the frame to card 0, CurrentCard := 0, the now-playing lines
    // from card 0, timKillcursor enabled.
    std::function<void()> showCardZero;
};

// Plays a random song from the pool, refilling an empty pool from the playlist first. Draws
// r = floor(u * (n - 1)) for a pool of n, so the last number is chosen only when it is the only
// one left, and removes the number. A number that names no song of the playlist (0, or one left
// from a longer playlist of an earlier run) is dropped, with every other such number in the same
// pass, and the draw made again; the song of any
// other number v, entry v - 1, plays as a card does (PlayEntry), the page starts at it and
// showCardZero follows. With an empty playlist nothing plays and nothing is shown.
void GetRandomSong(RandomPool& pool, Position playlistCount, const UniformSource& uniform,
                   const RandomSongHooks& hooks);

// The draw of GetRandomSong alone: the entry it would play, its number taken out of the pool;
// none with an empty playlist.
std::optional<Position> DrawRandomSong(RandomPool& pool, Position playlistCount,
                                       const UniformSource& uniform);

// The number of `entry`, drawn and then not played after all, goes back into the pool, unless a
// refill has put it there already.
void PutBack(RandomPool& pool, Position entry);

} // namespace kj::library
