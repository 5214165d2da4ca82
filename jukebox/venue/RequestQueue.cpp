/*
 * Keeps the waiting requests in a vector in the order they were added: Refuses checks a new entry
 * against the one playing, the ones waiting and the bound before Add appends it, TakeFirst hands
 * out the front, and places count from 1.
 */
#include "jukebox/venue/RequestQueue.h"

#include <algorithm>

namespace kj::venue {

std::optional<Refusal> RequestQueue::Refuses(Position entry,
                                             std::optional<Position> playing) const {
    // A song that plays counts as queued, so it cannot wait behind itself; with nothing playing,
    // the empty optional never equals `entry`.
    if (playing == entry || PlaceOf(entry))
        return Refusal::AlreadyQueued;
    if (requests_.size() >= maxLength_)
        return Refusal::QueueFull;
    return std::nullopt;
}

void RequestQueue::Add(Request request) {
    requests_.push_back(std::move(request));
}

std::optional<Request> RequestQueue::TakeFirst() {
    if (requests_.empty())
        return std::nullopt;
    Request first = std::move(requests_.front());
    requests_.erase(requests_.begin());
    return first;
}

bool RequestQueue::RemoveAt(std::size_t place) {
    if (place < 1 || place > requests_.size())
        return false;
    // Place 1 is index 0, and the bounds check above keeps the offset inside the vector.
    requests_.erase(requests_.begin() + std::ptrdiff_t(place - 1));
    return true;
}

std::optional<std::size_t> RequestQueue::PlaceOf(Position entry) const {
    const auto it = std::find_if(requests_.begin(), requests_.end(),
                                 [entry](const Request& r) { return r.entry == entry; });
    if (it == requests_.end())
        return std::nullopt;
    return std::size_t(it - requests_.begin()) + 1;
}

} // namespace kj::venue
