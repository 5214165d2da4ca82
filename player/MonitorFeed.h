#pragma once
// Hands the output monitor its 512-byte buffers (256 frames at 11025 Hz, 23.2 ms each) at the
// real-time pace from its own thread, two at a time, taking the sound from Playback and silence
// where the sound is late. Two at a time halves the thread's wakeups; the reader spreads them.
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
