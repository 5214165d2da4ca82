// The request queue of a jukebox in a venue: songs chosen while another plays wait here, in the
// order they were chosen, and play one by one as songs end.
#pragma once

#include "jukebox/library/Position.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kj::venue {

using library::Position;

// A song waiting: its playlist entry, and its path, which is what a restart finds it by.
struct Request {
    Position entry = 0;
    std::string path;
    bool operator==(const Request&) const = default;
};

inline constexpr std::size_t kDefaultMaxQueue = 20;

enum class Refusal {
    AlreadyQueued, // the song plays now or waits already
    QueueFull,
};

// `maxLength` bounds new requests only: a queue restored longer than that (saved under a larger
// bound) keeps every request, and takes new ones once it is shorter again.
class RequestQueue {
public:
    explicit RequestQueue(std::size_t maxLength = kDefaultMaxQueue) : maxLength_(maxLength) {}

    // Why `entry` cannot be added while `playing` plays (none: nothing plays); none when it can.
    std::optional<Refusal> Refuses(Position entry, std::optional<Position> playing) const;
    // Adds at the end; the caller has asked Refuses first.
    void Add(Request request);
    // The first request, taken out of the queue; none when no request waits.
    std::optional<Request> TakeFirst();
    // Takes out the request at `place` (1 for the first); false when there is none.
    bool RemoveAt(std::size_t place);
    void Clear() { requests_.clear(); }
    // The place of `entry` in the queue, 1 for the first; none when it does not wait.
    std::optional<std::size_t> PlaceOf(Position entry) const;

    const std::vector<Request>& Requests() const { return requests_; }

private:
    std::size_t maxLength_;
    std::vector<Request> requests_;
};

} // namespace kj::venue
