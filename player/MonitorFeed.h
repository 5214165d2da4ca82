#pragma once
// Hands the output monitor a 512-byte buffer every 23.2 ms (256 frames at 11025 Hz) from its
// own thread, taking the sound from Playback and silence where the sound is late.
#include "player/Playback.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

namespace kj::player {

class MonitorFeed {
public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    MonitorFeed(Playback& playback, Sink sink);
    ~MonitorFeed();
    MonitorFeed(const MonitorFeed&) = delete;
    MonitorFeed& operator=(const MonitorFeed&) = delete;

private:
    void run();
    Playback& playback_;
    Sink sink_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace kj::player
