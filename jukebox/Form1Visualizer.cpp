// The visualizer: capture from the selected device, each buffer drawn on the side panes, the
// colour band and the five effect timers. While a device is open the capture loop carries the
// program: every other event runs inside its pumps.
#include "Form1.h"
#include "jukebox/visualizer/ColourBand.h"
#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/EffectTimers.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/PlayerOutput.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace kj {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The longest one wait for a buffer blocks. A late device costs the window no more than this
// before pending events are pumped.
constexpr auto kWaitSlice = 100ms;
// A device that has delivered nothing for this long has stopped: it is closed.
constexpr auto kDeviceSilenceLimit = 2s;

} // namespace

capture::Buffer Form1::SilentBuffer() {
    capture::Buffer silence;
    silence.fill(128);
    return silence;
}

void Form1::SetUpColourBand() {
    const QImage band = LoadPicture("colorbands.jpg");
    fg.setPicture(band);
    fg2.setPicture(band);
    visualizer::setUpColourBand(vis, band, leftCanvas_.measures().OW);
    // fg only records the band length; an absurd setting must not upset its geometry.
    fg.setWidth(std::isfinite(vis.L) ? std::clamp(vis.L, 0.0, 1.0e6) : 0.0);
}

void Form1::StartVisualizer() {
    InitDevices();
    if (ending_)
        return;
    StartCapture();
    if (ending_)
        return; // the shutdown ran inside the capture loop: nothing more of the boot
    visualizer::seedFirstBubble(vis, rightCanvas_.measures(), random_);
}

void Form1::InitDevices() {
    DevicesBox.clear();
    devices_ = std::make_unique<capture::CaptureDevices>(capture::playerOutput());
    // Every device records the one format, so each is listed at its own device number.
    for (int n = 0; n < devices_->count(); ++n)
        DevicesBox.addItem(devices_->name(n), n);
    if (DevicesBox.count() == 0) {
        MsgBox("You have no audio input devices!", MessageIcon::Error, "Ack!");
        EndProgram(1);
        return;
    }
    DevicesBox.setCurrentIndex(0);
}

void Form1::StartCapture() {
    random_ = visualizer::clockRandom();
    if (devices_)
        hWaveIn = devices_->open(DevicesBox.currentIndex());
    if (!hWaveIn) {
        MsgBox("Wave input device didn't open!", MessageIcon::Warning, "Ack!");
        return;
    }
    CaptureLoop();
}

void Form1::CaptureLoop() {
    auto lastBuffer = Clock::now();
    while (hWaveIn && !ending_) {
        // Blocks until the buffer is full; a late device is waited for in slices.
        const capture::Wait wait = hWaveIn->waitForBuffer(CaptureBuffer, kWaitSlice);
        if (wait == capture::Wait::Gone ||
            (wait == capture::Wait::TimedOut && Clock::now() - lastBuffer >= kDeviceSilenceLimit)) {
            DropDevice();
            return;
        }
        if (wait == capture::Wait::TimedOut) {
            QCoreApplication::processEvents(); // the window stays alive while the device is late
            continue;
        }
        lastBuffer = Clock::now();
        DrawData();
        QCoreApplication::processEvents();
    }
}

void Form1::StopCapture() {
    if (hWaveIn)
        hWaveIn->reset();
    hWaveIn.reset();
}

// The program runs on without the visualizer: the effects stop and the panes go black.
void Form1::DropDevice() {
    StopCapture();
    for (Timer* t : {&Timer1, &Timer2, &TL, &TR, &timbubcheck})
        t->setEnabled(false);
    ReadEffectTimers();
    picleft.setBackColor(kBlack);
    picright.setBackColor(kBlack);
}

void Form1::DrawData() {
    QCoreApplication::processEvents();
    if (ending_)
        return; // the shutdown ran in that pump
    vis.AlbumCover = AlbumCover.picture();
    vis.AlbumCoverB = AlbumCoverB.picture();
    ReadEffectTimers();
    visualizer::DrawData(vis, CaptureBuffer, leftCanvas_, rightCanvas_);
    ApplyEffectTimers();
    if (albumss.picture().cacheKey() != vis.albumss.cacheKey())
        albumss.setPicture(vis.albumss);
}

void Form1::ReadEffectTimers() {
    vis.timers = {Timer1.enabled(), Timer2.enabled(), TL.enabled(), TR.enabled(),
                  timbubcheck.enabled()};
}

void Form1::ApplyEffectTimers() {
    Timer1.setEnabled(vis.timers.Timer1);
    Timer2.setEnabled(vis.timers.Timer2);
    TL.setEnabled(vis.timers.TL);
    TR.setEnabled(vis.timers.TR);
    timbubcheck.setEnabled(vis.timers.timbubcheck);
}

void Form1::on_Timer1_timeout() {
    visualizer::Timer1Tick(vis, leftCanvas_.measures(), random_);
}

void Form1::on_Timer2_timeout() {
    visualizer::Timer2Tick(vis, leftCanvas_.measures(), random_);
}

void Form1::on_timbubcheck_timeout() {
    ReadEffectTimers();
    visualizer::timbubcheckTick(vis, rightCanvas_.measures(), random_);
    ApplyEffectTimers();
}

void Form1::on_TL_timeout() {
    ReadEffectTimers();
    visualizer::TLTick(vis, CaptureBuffer, leftCanvas_, rightCanvas_);
    ApplyEffectTimers();
}

void Form1::on_TR_timeout() {
    ReadEffectTimers();
    visualizer::TRTick(vis, CaptureBuffer, leftCanvas_, rightCanvas_);
    ApplyEffectTimers();
}

} // namespace kj
