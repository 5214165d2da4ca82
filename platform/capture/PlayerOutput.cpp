#include "platform/capture/PlayerOutput.h"

#include "messages/OutputMonitor.h"
#include "messages/WindowMessages.h"

#include <algorithm>

namespace kj::capture {
namespace {

class PlayerOutputDevice final : public CaptureDevice {
public:
    explicit PlayerOutputDevice(win::OutputMonitor monitor) : monitor_(std::move(monitor)) {}

    // The player sends a buffer every 23.2 ms whether or not one is queued here. Buffers that
    // arrived while the caller was busy are passed over for the newest, as sound that comes
    // while no buffer is queued is not recorded: the picture keeps up with the music.
    Wait waitForBuffer(Buffer& into, std::chrono::milliseconds timeout) override {
        bool filled = false;
        for (;;) {
            const auto read = monitor_.read(into, 0);
            if (read == win::OutputMonitor::Read::Closed)
                return Wait::Gone;
            if (read == win::OutputMonitor::Read::TimedOut)
                break;
            filled = true;
        }
        if (filled)
            return Wait::Filled;
        const int ms =
            static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
        switch (monitor_.read(into, ms)) {
        case win::OutputMonitor::Read::Filled:
            return Wait::Filled;
        case win::OutputMonitor::Read::TimedOut:
            return Wait::TimedOut;
        case win::OutputMonitor::Read::Closed:
            break;
        }
        return Wait::Gone;
    }

    void reset() override {}

private:
    win::OutputMonitor monitor_;
};

} // namespace

std::optional<DeviceEntry> playerOutput(const std::string& className) {
    if (win::FindWindowA(className.c_str(), nullptr) == 0)
        return std::nullopt;
    return DeviceEntry{kPlayerOutputName, [className]() -> std::unique_ptr<CaptureDevice> {
                           win::OutputMonitor monitor;
                           if (!monitor.open(className))
                               return nullptr;
                           return std::make_unique<PlayerOutputDevice>(std::move(monitor));
                       }};
}

} // namespace kj::capture
