#include "jukebox/web/Guests.h"

#include <algorithm>

namespace kj::web {

// Songs that played or left the queue are no one's any more.
void Guests::Forget(const venue::RequestQueue& queue) {
    std::erase_if(owners_, [&](const auto& owner) { return !queue.PlaceOf(owner.first); });
}

std::optional<GuestRefusal> Guests::Refuses(const Guest& guest, const venue::RequestQueue& queue,
                                            Clock::time_point now) {
    Forget(queue);
    const auto waiting = std::count_if(owners_.begin(), owners_.end(),
                                       [&](const auto& owner) { return owner.second == guest; });
    if (waiting >= rules_.requests)
        return GuestRefusal::TooMany;
    if (Rations() && RationOf(guest, now).left <= 0)
        return GuestRefusal::NoRation;
    return std::nullopt;
}

void Guests::Granted(const Guest& guest, std::optional<venue::Position> waiting,
                     Clock::time_point now) {
    if (waiting)
        owners_.insert_or_assign(*waiting, guest);
    if (Rations()) {
        Ration& r = RationOf(guest, now);
        r.left = std::max<std::int64_t>(0, r.left - 1);
    }
}

bool Guests::Mine(const Guest& guest, venue::Position entry) const {
    const auto it = owners_.find(entry);
    return it != owners_.end() && it->second == guest;
}

std::optional<std::int64_t> Guests::RationLeft(const Guest& guest, Clock::time_point now) {
    if (!Rations())
        return std::nullopt;
    return RationOf(guest, now).left;
}

// A guest's ration, whole again once its period has passed since it was last made whole. The
// guests kept are bounded: a ration whole again is the same as none kept.
Guests::Ration& Guests::RationOf(const Guest& guest, Clock::time_point now) {
    const auto period = std::chrono::minutes(rules_.refillMinutes);
    const auto refilled = [&](const Ration& r) {
        return rules_.refillMinutes > 0 && now - r.since >= period;
    };
    if (rations_.size() >= kMaxGuests && !rations_.contains(guest)) {
        std::erase_if(rations_, [&](const auto& entry) { return refilled(entry.second); });
        if (rations_.size() >= kMaxGuests)
            rations_.clear();
    }
    auto [it, added] = rations_.try_emplace(guest, Ration{rules_.credits, now});
    if (!added && refilled(it->second))
        it->second = {rules_.credits, now};
    return it->second;
}

} // namespace kj::web
