// The visualizer: capture from the selected device, each buffer drawn on the side panes, the
// colour band and the five effect timers. While a device is open its buffers set the pace: the
// window's event loop is woken for each one, and the effect timers and the poll tick once per
// buffer, just before it is drawn.
#include "jukebox/Form1.h"
#include "jukebox/visualizer/CaptureFeed.h"
#include "jukebox/visualizer/ColourBand.h"
#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/EffectTimers.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/PlayerOutput.h"

#include <algorithm>
#include <cmath>

namespace kj {

capture::Buffer Form1::SilentBuffer() {
    capture::Buffer silence;
    silence.fill(128);
    return silence;
}

void Form1::SetUpColourBand() {
    const QImage band = LoadPicture("colorbands.jpg");
    screen_.fg.setPicture(band);
    screen_.fg2.setPicture(band);
    visualizer::setUpColourBand(vis, band, leftCanvas_.measures().OW);
    // fg only records the band length; an absurd setting must not upset its geometry.
    screen_.fg.setWidth(std::isfinite(vis.L) ? std::clamp(vis.L, 0.0, 1.0e6) : 0.0);
}

void Form1::StartVisualizer() {
    InitDevices();
    if (ending_)
        return;
    bootTailPending_ = true;
    StartCapture();
    if (!hWaveIn)
        FinishBoot();
}

// The boot's last step, once capture has stopped (at once when no device opened); nothing of it
// runs when the program is ending.
void Form1::FinishBoot() {
    if (!bootTailPending_ || ending_ || ShutDown())
        return;
    bootTailPending_ = false;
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
    for (Timer* timer : PacedTimers())
        timer->setPaced(true);
    captureFeed_ = std::make_unique<visualizer::CaptureFeed>(
        *hWaveIn, CaptureBuffer, [this] { CaptureTick(true); }, [this] { CaptureTick(false); },
        [this] { DropDevice(); }, this);
    captureFeed_->start();
}

std::array<Timer*, Form1::kPacedTimers> Form1::PacedTimers() {
    return {&screen_.Update, &screen_.Timer1, &screen_.Timer2,
            &screen_.TL,     &screen_.TR,     &screen_.timbubcheck};
}

// One captured buffer: each paced timer that is on ticks once, then the buffer is drawn. A timer
// switched on by a tick of this buffer first ticks with the next one. While the device is late
// the timers tick all the same, at a slower pace, and nothing is drawn.
void Form1::CaptureTick(bool filled) {
    std::array<Timer*, kPacedTimers> due{};
    std::ranges::copy_if(PacedTimers(), due.begin(), [](Timer* t) { return t->enabled(); });
    for (Timer* timer : due)
        if (timer && hWaveIn && !ending_)
            timer->tick();
    if (filled && hWaveIn && !ending_)
        DrawData();
}

void Form1::StopCapture() {
    if (captureFeed_) {
        for (Timer* timer : PacedTimers())
            timer->setPaced(false);
        // This may run inside the feed's own call: it goes once control is back in the loop.
        captureFeed_->stop();
        captureFeed_.release()->deleteLater();
    }
    if (hWaveIn)
        hWaveIn->reset();
    hWaveIn.reset();
    // Once the handler that stopped capture has returned, as the boot did after its loop.
    QTimer::singleShot(0, this, [this] { FinishBoot(); });
}

// The program runs on without the visualizer: the effects stop and the panes go black.
void Form1::DropDevice() {
    StopCapture();
    for (Timer* t :
         {&screen_.Timer1, &screen_.Timer2, &screen_.TL, &screen_.TR, &screen_.timbubcheck})
        t->setEnabled(false);
    ReadEffectTimers();
    screen_.picleft.setBackColor(kBlack);
    screen_.picright.setBackColor(kBlack);
}

void Form1::DrawData() {
    vis.AlbumCover = screen_.AlbumCover.picture();
    vis.AlbumCoverB = screen_.AlbumCoverB.picture();
    ReadEffectTimers();
    visualizer::DrawData(vis, CaptureBuffer, leftCanvas_, rightCanvas_);
    ApplyEffectTimers();
    if (screen_.albumss.picture().cacheKey() != vis.albumss.cacheKey())
        screen_.albumss.setPicture(vis.albumss);
}

void Form1::ReadEffectTimers() {
    vis.timers = {screen_.Timer1.enabled(), screen_.Timer2.enabled(), screen_.TL.enabled(),
                  screen_.TR.enabled(), screen_.timbubcheck.enabled()};
}

void Form1::ApplyEffectTimers() {
    screen_.Timer1.setEnabled(vis.timers.Timer1);
    screen_.Timer2.setEnabled(vis.timers.Timer2);
    screen_.TL.setEnabled(vis.timers.TL);
    screen_.TR.setEnabled(vis.timers.TR);
    screen_.timbubcheck.setEnabled(vis.timers.timbubcheck);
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
