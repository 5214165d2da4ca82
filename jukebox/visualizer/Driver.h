// The visualizer's driver: the capture devices, the open device and the feed that wakes the event
// loop for its buffers, the drawing state with its random source and its effect switches. While
// a device is open its buffers set the pace: for each one the paced ticks then due fire once, in
// order, and the buffer is drawn. The window hears what to show through a DriverWindow.
#pragma once

#include "jukebox/visualizer/PaneCanvas.h"
#include "jukebox/visualizer/VisualizerState.h"
#include "platform/capture/CaptureDevice.h"

#include <QObject>
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kj::capture {
class CaptureDevices;
}

namespace kj::visualizer {

class CaptureFeed;

// The ticks that run once per buffer while capture sets the pace, in the order they run: the
// window's poll of the player, then the five effects.
enum class Paced { Poll, Timer1, Timer2, TL, TR, timbubcheck };
inline constexpr std::size_t kPacedCount = 6;
using PacedTicks = std::bitset<kPacedCount>;

inline bool isDue(const PacedTicks& due, Paced tick) {
    return due.test(static_cast<std::size_t>(tick));
}

// What the driver asks of the window. Every member is set.
struct DriverWindow {
    // There is no device at all: the window says so and the program ends.
    std::function<void()> noDevices;
    // The chosen device did not open: the window says so, and runs on without the visualizer.
    std::function<void()> deviceDidNotOpen;
    // From now on (true) the paced ticks fire only when runPaced asks; false: at their own pace.
    std::function<void(bool paced)> pace;
    // Once per buffer, and once per slice of waiting while the device is late: runs the ticks in
    // `due` in their order (an effect's tick comes back as Tick), each only while the device is
    // still open and the program is not ending, and says whether the buffer may still be drawn.
    std::function<bool(PacedTicks due)> runPaced;
    // The effect switches after a step that may have changed them: the window's timers follow.
    std::function<void(const Timers& on)> showEffects;
    // The cover scroller's picture has changed.
    std::function<void(const QImage& picture)> showScroller;
    // Whether the boot's last step may still run (not once the program is ending).
    std::function<bool()> bootTailMayRun;
};

class Driver {
public:
    // left, right: the side panes drawn on. cover, coverB: the pictures the window shows as the
    // front and back cover, which mode 9 scrolls; read as they are when a buffer is drawn.
    Driver(DriverWindow window, PaneCanvas& left, PaneCanvas& right, const QImage& cover,
           const QImage& coverB);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The drawing state and mode (Visnum), which the keys, the boot and the shutdown also use.
    VisualizerState& State() { return state_; }
    const VisualizerState& State() const { return state_; }
    // The last buffer captured, which Draw draws; silence until the first one arrives.
    capture::Buffer& Buffer() { return buffer_; }
    // A device is open and its buffers drive the visualizer.
    bool Capturing() const { return device_ != nullptr; }
    // The capture devices InitDevices found, at their device numbers; device 0 is the one chosen.
    const std::vector<std::string>& Devices() const { return deviceNames_; }

    // The colour band for the cycler and the bubble painters, its length from the settings.
    void SetUpColourBand(const QImage& band);

    // The end of the boot: InitDevices and StartCapture of device 0. The first bubble's offset,
    // the boot's last step, follows once capture stops (at once when the device did not open),
    // when the window lets it run; with no device at all nothing follows.
    void Start();
    // Finds the capture devices; none: noDevices.
    void InitDevices();
    // Opens device `device` (the chosen one, 0, by default) and lets its buffers set the pace;
    // one that does not open: deviceDidNotOpen.
    void StartCapture(int device = 0);
    // Resets and closes the device; no buffer is handed on after this. It may run inside a tick.
    void StopCapture();
    // Draws the buffer on the panes in mode Visnum; the effects it switches are shown.
    void Draw();
    // One tick of an effect (not the poll), from a paced tick or the window's own timer.
    void Tick(Paced effect);

private:
    void OnBuffer(bool filled);
    // A device that has stopped delivering: closed, the effects stop and the panes go black.
    void DropDevice();
    void FinishBoot();

    DriverWindow window_;
    PaneCanvas& left_;
    PaneCanvas& right_;
    const QImage& cover_;
    const QImage& coverB_;
    VisualizerState state_;
    Random random_ = clockRandom();
    capture::Buffer buffer_;
    qint64 scrollerShown_ = 0; // the cache key of the scroller's picture the window shows
    bool bootTailPending_ = false;

    QObject context_; // the deferred steps and the feed go with the driver
    std::unique_ptr<capture::CaptureDevices> devices_;
    std::vector<std::string> deviceNames_;
    std::unique_ptr<capture::CaptureDevice> device_; // the open one, or none
    std::unique_ptr<CaptureFeed> feed_;              // wakes the loop while device_ is open
};

} // namespace kj::visualizer
