// A jukebox in a bar or at a party: requests wait in a queue instead of cutting the song that
// plays, and with credits each request costs one, bought with coins. Both are off by default;
// then every choice plays at once, as it always has.
#pragma once

#include "jukebox/venue/RequestQueue.h"

#include <cstdint>
#include <string>

namespace kj::venue {

inline constexpr std::int64_t kDefaultSongsPerCoin = 1;

struct VenueSettings {
    bool queue = false;                               // "Queue"
    std::size_t maxQueue = kDefaultMaxQueue;          // "MaxQueue"
    bool credits = false;                             // "Credits"
    std::int64_t songsPerCoin = kDefaultSongsPerCoin; // "SongsPerCoin"
    bool fillWithRandom = false; // "FillWithRandom": with the queue, a random song when none waits
};

// What became of a chosen song.
enum class Choice {
    PlayNow,       // it plays at once, cutting what plays (the queue is off, or nothing plays)
    Queued,        // it waits at the end of the queue
    AlreadyQueued, // refused: it plays now or waits already
    QueueFull,     // refused: the queue holds as many as it may
    InsertCoin,    // refused: no credit left
};

class Venue {
public:
    explicit Venue(VenueSettings settings = {}, std::int64_t credits = 0);

    // A song chosen while `playing` plays or is paused (none: the player is stopped). A song that
    // plays or waits costs a credit when credits are on, unless `paidElsewhere` (a guest's
    // ration paid for it); a refused one costs nothing.
    Choice Choose(Request song, std::optional<Position> playing, bool paidElsewhere = false);
    // The next request to play, taken out of the queue.
    std::optional<Request> NextRequest() { return queue_.TakeFirst(); }
    // A coin: SongsPerCoin credits more. False when credits are off, and nothing changes.
    bool Coin();
    // `count` credits more, given by the staff. False when credits are off, and nothing changes.
    bool AddCredits(std::int64_t count);

    const VenueSettings& Settings() const { return settings_; }
    const RequestQueue& Queue() const { return queue_; }
    RequestQueue& Queue() { return queue_; }
    std::int64_t Credits() const { return credits_; }

private:
    VenueSettings settings_;
    RequestQueue queue_;
    std::int64_t credits_;
};

// The number shown on a card, with the song's place in the queue beside it when it waits:
// "12 (2)".
std::string NumberWithPlace(const std::string& number, std::optional<std::size_t> place);

} // namespace kj::venue
