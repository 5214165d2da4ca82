// Tells a key's presses from its repeats while it is held down. A repeat may come marked as one,
// unmarked while the key is down, or as a release with a press right after it (as the X server's
// own repeat arrives when the window does not see the pair together).
#pragma once

#include <cstdint>

namespace kj::browser {

// A press that follows a release of the same key this soon is the key still held.
inline constexpr std::uint32_t kRepeatGapMs = 50;
// Held without a sign of life this long, the key is taken as released (a release lost while the
// window had no focus must not swallow the next press for good).
inline constexpr std::uint32_t kHeldQuietMs = 2000;

class HeldKey {
public:
    // A key-down event of the key at `ms` (the event's time stamp, in wrapping milliseconds):
    // true when it is a new press, false when it is a repeat of a press already counted.
    bool Press(std::uint32_t ms, bool markedRepeat);
    // A key-up event of the key at `ms`.
    void Release(std::uint32_t ms);

private:
    bool down_ = false;
    bool seen_ = false;        // an event of the key came before
    std::uint32_t lastMs_ = 0; // the time of the last event of the key
};

} // namespace kj::browser
