// Fairness among the phones: each guest may have at most so many songs waiting, and with rations
// on may ask for so many songs in each period, instead of paying with the jukebox's credits.
#pragma once

#include "jukebox/venue/RequestQueue.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace kj::web {

using Clock = std::chrono::steady_clock;

// A guest: the random id its cookie holds (empty for a client that keeps no cookie) and the
// address it asks from.
struct Guest {
    QString cookie, address;
    bool operator==(const Guest&) const = default;
};

struct GuestHash {
    std::size_t operator()(const Guest& g) const noexcept {
        return std::hash<QString>()(g.cookie) ^ (std::hash<QString>()(g.address) << 1);
    }
};

struct GuestRules {
    std::int64_t requests = 2;      // songs one guest may have waiting
    std::int64_t credits = 0;       // the ration; 0: no rations
    std::int64_t refillMinutes = 0; // the ration's period; 0: one ration for the whole run
};

enum class GuestRefusal {
    TooMany,  // as many songs wait for the guest as it may have
    NoRation, // its ration is spent
};

class Guests {
public:
    static constexpr std::size_t kMaxGuests = 10000;

    explicit Guests(GuestRules rules) : rules_(rules) {}

    bool Rations() const { return rules_.credits > 0; }
    // Why `guest` may not ask for a song now, the songs waiting counted in `queue`.
    std::optional<GuestRefusal> Refuses(const Guest& guest, const venue::RequestQueue& queue,
                                        Clock::time_point now);
    // A song granted to `guest`: its ration is spent, and `waiting` (when it waits) is its.
    void Granted(const Guest& guest, std::optional<venue::Position> waiting, Clock::time_point now);
    // Whether the waiting song `entry` was asked for by `guest`.
    bool Mine(const Guest& guest, venue::Position entry) const;
    // What is left of the guest's ration; none without rations.
    std::optional<std::int64_t> RationLeft(const Guest& guest, Clock::time_point now);

private:
    struct Ration {
        std::int64_t left = 0;
        Clock::time_point since; // when the ration was last made whole
    };
    Ration& RationOf(const Guest& guest, Clock::time_point now);
    void Forget(const venue::RequestQueue& queue);

    GuestRules rules_;
    std::unordered_map<venue::Position, Guest> owners_; // the guest of each waiting song
    std::unordered_map<Guest, Ration, GuestHash> rations_;
};

} // namespace kj::web
