#pragma once

// The one sound format of capture and of the player's output monitor: 11025 Hz stereo unsigned
// 8-bit (left sample first, 128 is silence) in buffers of 512 bytes.

#include <array>
#include <chrono>
#include <cstdint>

namespace kj::capture {

inline constexpr int kSampleRate = 11025;
inline constexpr int kChannels = 2;
inline constexpr int kBufferBytes = 512;
inline constexpr int kBufferFrames = kBufferBytes / kChannels; // 256
// 23.2 ms of sound per buffer.
inline constexpr auto kBufferPeriod =
    std::chrono::microseconds(kBufferFrames * 1'000'000LL / kSampleRate);

using Buffer = std::array<std::uint8_t, kBufferBytes>;

} // namespace kj::capture
