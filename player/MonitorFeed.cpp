#include "player/MonitorFeed.h"

#include "platform/capture/CaptureFormat.h"

#include <chrono>

namespace kj::player {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = capture::kBufferPeriod;
} // namespace

MonitorFeed::MonitorFeed(Playback& playback, Sink sink)
    : playback_(playback), sink_(std::move(sink)), thread_([this] { run(); }) {}

MonitorFeed::~MonitorFeed() {
    stop_ = true;
    thread_.join();
}

void MonitorFeed::run() {
    capture::Buffer buffer{};
    auto due = Clock::now();
    while (!stop_) {
        // Waits for the sound up to one more period; the device delivers in bursts.
        playback_.takeMonitor(buffer, 2 * static_cast<int>(kPeriod.count() / 1000));
        sink_(buffer);
        due += kPeriod;
        const auto now = Clock::now();
        if (now > due + 8 * kPeriod)
            due = now; // far behind (the machine stalled): start the pace afresh
        std::this_thread::sleep_until(due);
    }
}

} // namespace kj::player
