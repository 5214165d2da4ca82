#include "jukebox/visualizer/Driver.h"

#include "jukebox/visualizer/CaptureFeed.h"
#include "jukebox/visualizer/ColourBand.h"
#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/EffectTimers.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/PlayerOutput.h"

#include <QTimer>

namespace kj::visualizer {
namespace {

capture::Buffer Silence() {
    capture::Buffer silence;
    silence.fill(128);
    return silence;
}

PacedTicks Due(const Timers& on) {
    PacedTicks due;
    due.set(static_cast<std::size_t>(Paced::Poll)); // the poll ticks with every buffer
    for (auto [tick, set] : {std::pair{Paced::Timer1, on.Timer1},
                             {Paced::Timer2, on.Timer2},
                             {Paced::TL, on.TL},
                             {Paced::TR, on.TR},
                             {Paced::timbubcheck, on.timbubcheck}})
        due.set(static_cast<std::size_t>(tick), set);
    return due;
}

} // namespace

Driver::Driver(DriverWindow window, PaneCanvas& left, PaneCanvas& right, const QImage& cover,
               const QImage& coverB)
    : window_(std::move(window)), left_(left), right_(right), cover_(cover), coverB_(coverB),
      buffer_(Silence()) {}

Driver::~Driver() = default;

void Driver::SetUpColourBand(const QImage& band) {
    setUpColourBand(state_, band, left_.measures().OW);
}

void Driver::Start() {
    InitDevices();
    if (devices_->count() == 0)
        return; // the program ends
    bootTailPending_ = true;
    StartCapture(0);
    if (!device_)
        FinishBoot();
}

void Driver::InitDevices() {
    devices_ = std::make_unique<capture::CaptureDevices>(capture::playerOutput());
    // Every device records the one format, so each is listed at its own device number.
    deviceNames_.clear();
    for (int n = 0; n < devices_->count(); ++n)
        deviceNames_.push_back(devices_->name(n));
    if (deviceNames_.empty())
        window_.noDevices();
}

void Driver::StartCapture(int device) {
    random_ = clockRandom();
    if (devices_)
        device_ = devices_->open(device);
    if (!device_) {
        window_.deviceDidNotOpen();
        return;
    }
    window_.pace(true);
    feed_ = std::make_unique<CaptureFeed>(
        *device_, buffer_, [this] { OnBuffer(true); }, [this] { OnBuffer(false); },
        [this] { DropDevice(); }, &context_);
    feed_->start();
}

// One captured buffer: each paced tick that is on when it arrives fires once, then the buffer is
// drawn. An effect switched on by a tick of this buffer first ticks with the next one. While the
// device is late the ticks fire all the same, at a slower pace, and nothing is drawn.
void Driver::OnBuffer(bool filled) {
    if (window_.runPaced(Due(state_.timers)) && filled)
        Draw();
}

void Driver::StopCapture() {
    if (feed_) {
        window_.pace(false);
        // This may run inside the feed's own call: it goes once control is back in the loop.
        feed_->stop();
        feed_.release()->deleteLater();
    }
    if (device_)
        device_->reset();
    device_.reset();
    // Once the handler that stopped capture has returned, as the boot did after its loop.
    QTimer::singleShot(0, &context_, [this] { FinishBoot(); });
}

void Driver::DropDevice() {
    StopCapture();
    state_.timers = {};
    window_.showEffects(state_.timers);
    left_.setBackColor(qRgb(0, 0, 0));
    right_.setBackColor(qRgb(0, 0, 0));
}

// The boot's last step, once capture has stopped (at once when no device opened).
void Driver::FinishBoot() {
    if (!bootTailPending_ || !window_.bootTailMayRun())
        return;
    bootTailPending_ = false;
    seedFirstBubble(state_, right_.measures(), random_);
}

void Driver::Draw() {
    state_.AlbumCover = cover_;
    state_.AlbumCoverB = coverB_;
    DrawData(state_, buffer_, left_, right_);
    window_.showEffects(state_.timers);
    if (state_.albumss.cacheKey() != scrollerShown_) {
        scrollerShown_ = state_.albumss.cacheKey();
        window_.showScroller(state_.albumss);
    }
}

void Driver::Tick(Paced effect) {
    switch (effect) {
    case Paced::Poll:
        return; // the window's own
    case Paced::Timer1:
        Timer1Tick(state_, left_.measures(), random_);
        return;
    case Paced::Timer2:
        Timer2Tick(state_, left_.measures(), random_);
        return;
    case Paced::timbubcheck:
        timbubcheckTick(state_, right_.measures(), random_);
        break;
    case Paced::TL:
        TLTick(state_, buffer_, left_, right_);
        break;
    case Paced::TR:
        TRTick(state_, buffer_, left_, right_);
        break;
    }
    window_.showEffects(state_.timers); // the starter and the painters switch the effects
}

} // namespace kj::visualizer
