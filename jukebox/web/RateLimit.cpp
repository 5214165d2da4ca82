/*
 * Keeps a token bucket per client address. Each request first refills its address's bucket for the
 * time passed since that address's last request, then spends one token, and is refused when less
 * than one token is left.
 */
#include "jukebox/web/RateLimit.h"

#include <algorithm>

namespace kj::web {

bool RateLimit::Allow(const QString& address, Clock::time_point now) {
    if (buckets_.size() >= kMaxAddresses && !buckets_.contains(address)) {
        // Buckets full again are the same as none: dropping them forgets nothing.
        std::erase_if(buckets_, [&](const auto& entry) {
            const std::chrono::duration<double> idle = now - entry.second.at;
            return entry.second.tokens + idle.count() * kPerSecond >= kBurst;
        });
        if (buckets_.size() >= kMaxAddresses)
            return false;
    }
    auto [it, added] = buckets_.try_emplace(address, Bucket{kBurst, now});
    Bucket& b = it->second;
    const std::chrono::duration<double> passed = now - b.at;
    // Time that runs backwards adds nothing. For example, 40 tokens and 0.5 s passed give min(100,
    // 40 + 0.5 × 50) = 65.
    b.tokens = std::min(kBurst, b.tokens + std::max(0.0, passed.count()) * kPerSecond);
    b.at = now;
    if (b.tokens < 1)
        return false;
    b.tokens -= 1;
    return true;
}

} // namespace kj::web
