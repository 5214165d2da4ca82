// Capture driven by the window's event loop: the open device's descriptor wakes the loop, each
// buffer is taken without blocking and handed on, one call per buffer. Buffers held back by the
// device for an even pace are taken when due, and a device silent for too long counts as gone.
#pragma once

#include "platform/capture/CaptureDevice.h"

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>

namespace kj::visualizer {

// A device that has delivered nothing for this long has stopped.
inline constexpr std::chrono::milliseconds kDeviceSilenceLimit{2000};
// While a device is late, the window's paced work goes on at this pace.
inline constexpr std::chrono::milliseconds kLateSlice{100};

class CaptureFeed : public QObject {
public:
    // `filled` runs once per buffer, with `into` holding it; `late` every kLateSlice that passes
    // without one; `gone` once, when the device has stopped for good or stayed silent for
    // kDeviceSilenceLimit. All run from the event loop; each may stop the feed (and then delete
    // it later, not at once).
    CaptureFeed(capture::CaptureDevice& device, capture::Buffer& into, std::function<void()> filled,
                std::function<void()> late, std::function<void()> gone, QObject* parent = nullptr);

    // Takes the first buffer when it is there, and from then on each one as it comes.
    void start();
    // Nothing more is taken or handed on; the device may be closed after this.
    void stop();

private:
    void take();

    capture::CaptureDevice& device_;
    capture::Buffer& into_;
    std::function<void()> filled_, late_, gone_;
    QSocketNotifier ready_;
    QTimer due_;       // a held buffer falls due
    QTimer lateSlice_; // nothing for a while
    QTimer silence_;   // nothing for too long
    bool stopped_ = false;
};

} // namespace kj::visualizer
