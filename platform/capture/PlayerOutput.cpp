#include "platform/capture/PlayerOutput.h"

#include "platform/capture/OutputMonitor.h"
#include "platform/messages/WindowMessages.h"

#include <algorithm>
#include <deque>

namespace kj::capture {
namespace {

using Clock = std::chrono::steady_clock;

// The closest two buffers are handed out: a little under the 23.2 ms a buffer lasts, so the
// caller catches up after a late burst without taking a burst itself.
constexpr auto kMinSpacing = std::chrono::milliseconds(20);

// Buffers held back at most: the bursts of the player are two buffers; more than this is sound
// the caller was too busy to take, and the oldest of it is dropped.
constexpr std::size_t kMaxHeld = 3;

class PlayerOutputDevice final : public CaptureDevice {
public:
    explicit PlayerOutputDevice(OutputMonitor monitor) : monitor_(std::move(monitor)) {}

    // Hands out the buffers in the order they came, one per 23.2 ms or so. The player sends at
    // that pace on average but in bursts (two buffers at once when its sound device takes bigger
    // pieces); paced here, the window draws and runs its timers evenly. Buffers a busy caller left
    // waiting are dropped beyond a few, so the picture keeps up with the music.
    Wait waitForBuffer(Buffer& into, std::chrono::milliseconds timeout) override {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (!takeArrived())
                return Wait::Gone;
            const auto now = Clock::now();
            if (!held_.empty() && now >= due_) {
                into = held_.front();
                held_.pop_front();
                due_ = now + kMinSpacing;
                return Wait::Filled;
            }
            if (now >= deadline)
                return Wait::TimedOut;
            const auto wake = held_.empty() ? deadline : std::min(due_, deadline);
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
            Buffer next;
            switch (monitor_.read(next, static_cast<int>(std::max<long long>(ms, 1)))) {
            case OutputMonitor::Read::Filled:
                hold(next);
                break;
            case OutputMonitor::Read::TimedOut:
                break;
            case OutputMonitor::Read::Closed:
                return Wait::Gone;
            }
        }
    }

    void reset() override { held_.clear(); }

    int readyFd() const override { return monitor_.fd(); }

    std::optional<std::chrono::milliseconds> dueIn() const override {
        if (held_.empty())
            return std::nullopt;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

private:
    // Takes in what has already arrived; false when the player has gone.
    bool takeArrived() {
        for (;;) {
            Buffer next;
            switch (monitor_.read(next, 0)) {
            case OutputMonitor::Read::Filled:
                hold(next);
                continue;
            case OutputMonitor::Read::TimedOut:
                return true;
            case OutputMonitor::Read::Closed:
                return false;
            }
        }
    }

    void hold(const Buffer& buffer) {
        held_.push_back(buffer);
        if (held_.size() > kMaxHeld)
            held_.pop_front();
    }

    OutputMonitor monitor_;
    std::deque<Buffer> held_;
    Clock::time_point due_{}; // the earliest moment for the next buffer
};

} // namespace

std::optional<DeviceEntry> playerOutput(const std::string& className) {
    if (win::FindWindowA(className.c_str(), nullptr) == 0)
        return std::nullopt;
    return DeviceEntry{kPlayerOutputName, [className]() -> std::unique_ptr<CaptureDevice> {
                           OutputMonitor monitor;
                           if (!monitor.open(className))
                               return nullptr;
                           return std::make_unique<PlayerOutputDevice>(std::move(monitor));
                       }};
}

} // namespace kj::capture
