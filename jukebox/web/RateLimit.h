// How often one client address may ask: a bucket of kBurst requests per address, refilled at
// kPerSecond; a request finding it empty is refused (429). The addresses kept are bounded.
#pragma once

#include <QHash>
#include <QString>
#include <chrono>
#include <cstddef>
#include <unordered_map>

namespace kj::web {

using Clock = std::chrono::steady_clock;

class RateLimit {
public:
    static constexpr double kPerSecond = 50;
    static constexpr double kBurst = 100;
    static constexpr std::size_t kMaxAddresses = 4096;

    // True when `address` may make one more request at `now` (which it then has made).
    bool Allow(const QString& address, Clock::time_point now);

private:
    struct Bucket {
        double tokens = kBurst;
        Clock::time_point at;
    };
    std::unordered_map<QString, Bucket> buckets_;
};

} // namespace kj::web
