/*
 * Decides what becomes of each chosen song from the settings, the request queue and a credit count
 * held at zero or above; Choose asks the queue for a refusal before it takes a credit, so a
 * refused song costs nothing.
 */
#include "jukebox/venue/Venue.h"

#include <limits>
#include <string_view>

namespace kj::venue {

Venue::Venue(VenueSettings settings, std::int64_t credits)
    : settings_(settings), queue_(settings.maxQueue), credits_(credits < 0 ? 0 : credits) {}

Choice Venue::Choose(Request song, std::optional<Position> playing, bool paidElsewhere) {
    // Example: with the queue on but the player stopped, waits is false and the song plays at
    // once, even while requests wait.
    const bool waits = settings_.queue && playing;
    if (waits)
        if (const auto refusal = queue_.Refuses(song.entry, playing))
            return *refusal == Refusal::AlreadyQueued ? Choice::AlreadyQueued : Choice::QueueFull;
    if (settings_.credits && !paidElsewhere) {
        if (credits_ <= 0)
            return Choice::InsertCoin;
        --credits_;
    }
    if (!waits)
        return Choice::PlayNow;
    queue_.Add(std::move(song));
    return Choice::Queued;
}

bool Venue::Coin() {
    return AddCredits(settings_.songsPerCoin);
}

bool Venue::AddCredits(std::int64_t count) {
    if (!settings_.credits || count <= 0)
        return false;
    constexpr auto kMost = std::numeric_limits<std::int64_t>::max();
    // The sum is checked before it is made, so it stops at the largest int64 rather than
    // overflowing.
    credits_ = credits_ > kMost - count ? kMost : credits_ + count;
    return true;
}

std::string NumberWithPlace(const std::string& number, std::optional<std::size_t> place) {
    return place ? number + " (" + std::to_string(*place) + ")" : number;
}

} // namespace kj::venue
