/*
 * Drives a capture device from the Qt event loop: the ready descriptor and the due timer both call
 * take, which polls without waiting and, on each filled buffer, restarts the silence and late
 * timers before calling filled. stop sets a flag that every handler checks, so nothing is called
 * once it has run.
 */
#include "jukebox/visualizer/CaptureFeed.h"

namespace kj::visualizer {

CaptureFeed::CaptureFeed(capture::CaptureDevice& device, capture::Buffer& into,
                         std::function<void()> filled, std::function<void()> late,
                         std::function<void()> gone, QObject* parent)
    : QObject(parent), device_(device), into_(into), filled_(std::move(filled)),
      late_(std::move(late)), gone_(std::move(gone)),
      ready_(device.readyFd(), QSocketNotifier::Read) {
    due_.setSingleShot(true);
    due_.setTimerType(Qt::PreciseTimer);
    silence_.setSingleShot(true);
    silence_.setTimerType(Qt::PreciseTimer); // a coarse one may fire up to 5 % early
    silence_.setInterval(kDeviceSilenceLimit);
    lateSlice_.setInterval(kLateSlice);
    connect(&ready_, &QSocketNotifier::activated, this, [this] { take(); });
    connect(&due_, &QTimer::timeout, this, [this] { take(); });
    connect(&lateSlice_, &QTimer::timeout, this, [this] {
        if (!stopped_)
            late_();
    });
    connect(&silence_, &QTimer::timeout, this, [this] {
        if (!stopped_)
            gone_();
    });
    // The notifier stays off until start, so nothing is taken before then.
    ready_.setEnabled(false);
}

void CaptureFeed::start() {
    ready_.setEnabled(true);
    silence_.start();
    lateSlice_.start();
    take(); // queues the first buffer
}

void CaptureFeed::stop() {
    stopped_ = true;
    ready_.setEnabled(false);
    due_.stop();
    lateSlice_.stop();
    silence_.stop();
}

void CaptureFeed::take() {
    if (stopped_)
        return;
    // A zero timeout never blocks the loop; TimedOut means nothing is ready now, and dueIn says
    // when a held buffer falls due.
    switch (device_.waitForBuffer(into_, std::chrono::milliseconds(0))) {
    case capture::Wait::Gone:
        // Stopping first sets the flag, so the late and silence handlers call nothing after gone.
        stop();
        gone_();
        return;
    case capture::Wait::TimedOut:
        if (const auto due = device_.dueIn())
            due_.start(*due);
        return;
    case capture::Wait::Filled:
        due_.stop();
        silence_.start();
        lateSlice_.start();
        if (const auto due = device_.dueIn()) // the next one is already here
            due_.start(*due);
        filled_();
        return;
    }
}

} // namespace kj::visualizer
