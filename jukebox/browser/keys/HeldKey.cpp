#include "jukebox/browser/keys/HeldKey.h"

namespace kj::browser {

bool HeldKey::Press(std::uint32_t ms, bool markedRepeat) {
    // Differences of wrapping time stamps: right across the wrap of the counter.
    const std::uint32_t since = ms - lastMs_;
    const bool repeat = markedRepeat || (seen_ && down_ && since < kHeldQuietMs) ||
                        (seen_ && !down_ && since < kRepeatGapMs);
    down_ = true;
    seen_ = true;
    lastMs_ = ms;
    return !repeat;
}

void HeldKey::Release(std::uint32_t ms) {
    down_ = false;
    seen_ = true;
    lastMs_ = ms;
}

} // namespace kj::browser
