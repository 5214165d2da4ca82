#pragma once
// Hands the output monitor a 512-byte buffer every 23.2 ms from its own thread, as the own
// player's feed does, taking the sound from the FIFO of MPD's fifo output (format "11025:16:2":
// the capture format's rate and channels in signed 16-bit little-endian samples, as MPD converts
// no further than 16 bits) and silence while the FIFO has none, is missing or has no writer. A
// missing FIFO is looked for again once a second.
#include "platform/capture/CaptureFormat.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kj::mpd {

// The FIFO's bytes for one buffer: two per sample.
inline constexpr std::size_t kFifoBufferBytes = 2 * capture::kBufferBytes;

// MPD's signed 16-bit little-endian samples as the capture format's unsigned 8-bit ones (the high
// byte, 128 for silence); `out` takes half as many bytes as `in` holds.
void ToCaptureFormat(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

class FifoFeed {
public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    FifoFeed(std::string fifo, Sink sink);
    ~FifoFeed();
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

    // Sound kept at most: what MPD wrote ahead beyond it is dropped, the oldest first, so the
    // monitor stays close to what is heard.
    static constexpr std::size_t kMaxBacklog = 8 * kFifoBufferBytes;

private:
    void run();
    std::string fifo_;
    Sink sink_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kj::mpd
