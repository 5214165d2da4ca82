// The visualizer's window side: the device list, the colour band, the "Ack!" boxes, and the
// timers its driver paces. While a device is open its buffers set the pace: for each one the
// driver says which of the poll and the effect timers tick, the window ticks them, and the
// driver draws on the side panes.
#include "jukebox/Form1.h"

#include <algorithm>
#include <cmath>

namespace kj {

void Form1::SetUpColourBand() {
    const QImage band = LoadPicture("colorbands.jpg");
    screen_.fg.setPicture(band);
    screen_.fg2.setPicture(band);
    driver_.SetUpColourBand(band);
    // fg only records the band length; an absurd setting must not upset its geometry.
    const double L = driver_.State().L;
    screen_.fg.setWidth(std::isfinite(L) ? std::clamp(L, 0.0, 1.0e6) : 0.0);
}

visualizer::DriverWindow Form1::DriverHooks() {
    return {
        .showDevices =
            [this](const std::vector<std::string>& names) {
                DevicesBox.clear();
                for (int n = 0; n < static_cast<int>(names.size()); ++n)
                    DevicesBox.addItem(names[static_cast<std::size_t>(n)], n);
                if (DevicesBox.count() > 0)
                    DevicesBox.setCurrentIndex(0);
            },
        .noDevices =
            [this] {
                MsgBox("You have no audio input devices!", MessageIcon::Error, "Ack!");
                EndProgram(1);
            },
        .deviceDidNotOpen =
            [this] { MsgBox("Wave input device didn't open!", MessageIcon::Warning, "Ack!"); },
        .pace =
            [this](bool paced) {
                for (Timer* timer : PacedTimers())
                    timer->setPaced(paced);
            },
        .runPaced = [this](visualizer::PacedTicks due) { return RunPaced(due); },
        .showEffects = [this](const visualizer::Timers& on) { ShowEffects(on); },
        .showScroller = [this](const QImage& picture) { screen_.albumss.setPicture(picture); },
        .bootTailMayRun = [this] { return !ending_ && !ShutDown(); },
    };
}

std::array<Timer*, visualizer::kPacedCount> Form1::PacedTimers() {
    return {&screen_.Update, &screen_.Timer1, &screen_.Timer2,
            &screen_.TL,     &screen_.TR,     &screen_.timbubcheck};
}

// A tick that is due fires unless a tick before it closed the device or ended the program; a
// timer switched off by an earlier tick does not fire (Timer::tick).
bool Form1::RunPaced(visualizer::PacedTicks due) {
    const auto running = [this] { return driver_.Capturing() && !ending_; };
    const auto timers = PacedTimers();
    for (std::size_t i = 0; i < timers.size(); ++i)
        if (due.test(i) && running())
            timers[i]->tick();
    return running();
}

void Form1::ShowEffects(const visualizer::Timers& on) {
    screen_.Timer1.setEnabled(on.Timer1);
    screen_.Timer2.setEnabled(on.Timer2);
    screen_.TL.setEnabled(on.TL);
    screen_.TR.setEnabled(on.TR);
    screen_.timbubcheck.setEnabled(on.timbubcheck);
}

void Form1::on_Timer1_timeout() {
    driver_.Tick(visualizer::Paced::Timer1);
}

void Form1::on_Timer2_timeout() {
    driver_.Tick(visualizer::Paced::Timer2);
}

void Form1::on_timbubcheck_timeout() {
    driver_.Tick(visualizer::Paced::timbubcheck);
}

void Form1::on_TL_timeout() {
    driver_.Tick(visualizer::Paced::TL);
}

void Form1::on_TR_timeout() {
    driver_.Tick(visualizer::Paced::TR);
}

} // namespace kj
