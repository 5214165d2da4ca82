#include "player/MonitorFeed.h"

#include "platform/capture/CaptureFormat.h"

#include <chrono>
#include <pthread.h>

namespace kj::player {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBuffersAtOnce = 2;
constexpr auto kPeriod = kBuffersAtOnce * capture::kBufferPeriod;
// A round that took longer than this has waited for its sound.
constexpr auto kWaited = std::chrono::milliseconds(2);
} // namespace

MonitorFeed::MonitorFeed(Playback& playback, Sink sink)
    : playback_(playback), sink_(std::move(sink)), thread_([this] { run(); }) {}

MonitorFeed::~MonitorFeed() {
    stop_ = true;
    thread_.join();
}

void MonitorFeed::run() {
    pthread_setname_np(pthread_self(), "monitor");
    capture::Buffer buffer{};
    auto due = Clock::now();
    while (!stop_) {
        // Waits for the sound up to one more buffer's time; the device delivers in bursts.
        const auto start = Clock::now();
        for (int i = 0; i < kBuffersAtOnce; ++i) {
            playback_.takeMonitor(buffer,
                                  2 * static_cast<int>(capture::kBufferPeriod.count() / 1000));
            sink_(buffer);
        }
        due += kPeriod;
        const auto now = Clock::now();
        if (now - start > kWaited)
            // The sound comes later in the period than the pace: the pace follows it, so that the
            // next round finds its buffers there instead of waking once more for them.
            due = now + kPeriod;
        else if (now > due + 8 * kPeriod)
            due = now; // far behind (the machine stalled): start the pace afresh
        std::this_thread::sleep_until(due);
    }
}

} // namespace kj::player
